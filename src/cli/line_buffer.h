// Output collected a line at a time and handed to Write, which converts it
// on its way out.
#pragma once

#include <streambuf>
#include <string>

namespace storeconfig::cli {

class LineBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' && !Pass()) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    pending_.append(data, static_cast<std::size_t>(count));
    if (pending_.find('\n') != std::string::npos && !Pass()) return 0;
    return count;
  }
  int sync() override { return Pass() && Flush() ? 0 : -1; }

  // Writes `utf8` out; false when the write failed.
  virtual bool Write(const std::string& utf8) = 0;
  virtual bool Flush() { return true; }
  bool Pass() {
    if (pending_.empty()) return true;
    std::string text;
    text.swap(pending_);
    return Write(text);
  }

 private:
  std::string pending_;
};

}  // namespace storeconfig::cli
