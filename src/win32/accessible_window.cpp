/*
 * Answers assistive technology's request for the client area with a wrapper around the system's
 * accessible object. The wrapper changes one answer, the role of the object itself, and passes the
 * other IAccessible calls on with their arguments and results untouched. AnswerGetObject creates
 * the system's object, hands its reference to the wrapper, turns the wrapper into a message result
 * and then drops its own reference. From there the reference count alone decides how long both
 * objects live.
 */
#include "win32/accessible_window.h"

#include <oleacc.h>

#include <atomic>

namespace storeconfig::win32 {
namespace {

// Active Accessibility names an object or one of its simple children by a VARIANT; the number
// CHILDID_SELF (0) means the object, and other numbers mean children.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's accessible object for the client area, passed through but
// for the role of the object itself.
class DialogAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to `standard` without an AddRef, so the caller must not
  // release it afterwards; the destructor does.
  explicit DialogAccessible(IAccessible* standard) : standard_(standard) {}
  DialogAccessible(const DialogAccessible&) = delete;
  DialogAccessible& operator=(const DialogAccessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    // These three must be answered with the wrapper: passed on, they would yield the system's
    // object, and the caller would read its role instead of the dialog's.
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      // COM requires that a pointer handed out by QueryInterface carries a reference, which the
      // caller releases.
      AddRef();
      return S_OK;
    }
    // What else the system's object offers (its children's enumeration,
    // its window).
    return standard_->QueryInterface(id, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local variable because the member is gone once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The four IDispatch methods go to the system's object too, so the wrapper needs no type
  // information of its own.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override {
    return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                             argument_error);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // Only the client area itself becomes a dialog; a child asked for by number keeps the role the
    // system gives it.
    if (!IsSelf(child)) return standard_->get_accRole(child, role);
    if (role == nullptr) return E_INVALIDARG;
    // `role` is an out parameter that may hold anything on entry, so it is initialised without
    // being cleared or read.
    VariantInit(role);
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_DIALOG;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return standard_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // Private, so that the object can only be made with new and ends through Release; a local
  // variable of this type would not compile.
  ~DialogAccessible() { standard_->Release(); }

  // Owned: one reference, released once in the destructor. It is never null, as AnswerGetObject
  // checks before it builds the wrapper.
  IAccessible* standard_;
  // Starts at one for the creator, so that new needs no AddRef; atomic because COM clients may
  // count references from several threads.
  std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM wparam, LPARAM lparam) {
  // The object id is a negative 32-bit number, and in a 64-bit process lParam may hold it with or
  // without sign extension; the cast drops the upper half so that both compare equal.
  if (static_cast<LONG>(lparam) != OBJID_CLIENT) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard))) ||
      standard == nullptr) {
    // Without a system object there is nothing to wrap, and 0 is the same answer as for an object
    // this window does not serve.
    return 0;
  }
  auto* dialog = new DialogAccessible(standard);
  // `wparam` must be the one that came with WM_GETOBJECT, and the result goes back unchanged: it
  // is either a handle to the object or an error code.
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wparam, dialog);
  // Drops the creator's reference from new. If LresultFromObject failed and kept none, the count
  // falls from one to zero here, and the wrapper and the system's object are both released.
  dialog->Release();  // the answer holds its own reference
  return answer;
}

}  // namespace storeconfig::win32
