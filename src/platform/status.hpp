// Status: the one failure type of the converter. A step either succeeds or fails with
// a message of the catalogue (and the texts its conversions take); the message sink
// writes that line in the run's message form, naming the file the failure concerns.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/message_id.hpp"

namespace zem {

class [[nodiscard]] Status {
public:
    Status() = default;
    static Status success() { return Status(); }
    // A failure with message `id`; `first` and `second` fill its "%s" conversions.
    static Status failure(MessageId id, std::string_view first = {}, std::string_view second = {}) {
        Status status;
        status.failed_ = true;
        status.message_ = id;
        status.arguments_ = {std::string(first), std::string(second)};
        return status;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    MessageId message() const { return message_; }
    const std::string& argument(std::size_t n) const { return arguments_[n]; }

    // The file the failure concerns (an image path), named by English failure lines.
    Status& about(std::string_view subject) {
        subject_.assign(subject);
        return *this;
    }
    const std::string& subject() const { return subject_; }

private:
    bool failed_ = false;
    MessageId message_ = MessageId::UsageLine;
    std::array<std::string, 2> arguments_;
    std::string subject_;
};

}  // namespace zem
