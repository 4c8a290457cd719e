// How the start-up creates a window, whatever toolkit draws it: the global
// reference is set before the window is built, so that it is valid while
// the creation handler runs; the handler FormCreate runs under the error
// display, so that a failure in it is shown and the window opens all the
// same.
#pragma once

#include <new>
#include <utility>

namespace storeconfig::form {

// Builds a window of class F from `arguments` into `reference`, hands it to
// `adopt` (its owner from then on) and runs its FormCreate through
// `run_handler`. A failure while it is built is raised, `reference` then
// null.
template <class F, class Adopt, class RunHandler, class... Arguments>
F* CreateForm(F*& reference, Adopt&& adopt, RunHandler&& run_handler, Arguments&&... arguments) {
  void* storage = ::operator new(sizeof(F));
  reference = static_cast<F*>(storage);
  F* form = nullptr;
  try {
    form = new (storage) F(std::forward<Arguments>(arguments)...);
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  std::forward<Adopt>(adopt)(form);
  std::forward<RunHandler>(run_handler)(form, [form] { form->FormCreate(form); });
  return form;
}

}  // namespace storeconfig::form
