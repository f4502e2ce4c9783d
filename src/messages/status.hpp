// Status: the one failure type of the converter. A step either succeeds or fails with
// a message of the catalogue (and the texts its conversions take); the message sink
// writes that line in the run's message form, naming the file the failure concerns.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "messages/message_id.hpp"

namespace zem {

class [[nodiscard]] Status {
    static constexpr std::size_t kMaxArguments = 2;
    // The parameter of each "%s" text.
    template <class>
    struct Text {
        using type = std::string_view;
    };

public:
    Status() = default;
    static Status success() { return Status(); }
    // A failure with `message`, whose "%s" conversions (at most two, and no others) the
    // texts fill.
    template <class... A>
    requires(sizeof...(A) <= kMaxArguments && (std::same_as<A, const char*> && ...)) static Status
        failure(Message<A...> message, typename Text<A>::type... texts) {
        Status status;
        status.failed_ = true;
        status.message_ = message.id;
        status.arguments_ = {std::string(texts)...};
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

    // The host's reason for the failure (a file that cannot be opened), when it gave one.
    Status& because(std::string_view reason) {
        reason_.assign(reason);
        return *this;
    }
    const std::string& reason() const { return reason_; }

private:
    bool failed_ = false;
    MessageId message_ = MessageId::UsageLine;
    std::array<std::string, kMaxArguments> arguments_;
    std::string subject_;
    std::string reason_;
};

}  // namespace zem
