#pragma once

#include <QString>
#include <stdexcept>

namespace app {

// A failure the window itself reports, with the message the operator sees.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace app
