// Message<A...>: a message of the catalogue together with the C types of the printf
// arguments its text takes, in order. tools/gen_sjis_messages.py derives the types from
// the conversions of each text ("%s" const char*, "%d" int, "%u" and "%X" unsigned, "%ld"
// long, "%lu" unsigned long) and writes one constant per message into namespace `msg`
// (messages/message_id.hpp), so every call that writes a message, say(msg::Totals,
// patterns, colors, bytes), is checked by the compiler: a missing or extra argument, a
// std::string for "%s", or a value that does not fit its conversion does not compile.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace zem {

enum class MessageId : std::uint16_t;

template <class... A>
struct Message {
    MessageId id;

    // The message's index in the catalogue's tables, where the arguments do not matter
    // (its texts, its kind, the message of a Status).
    constexpr operator MessageId() const { return id; }
};

// One argument of a message, of the C type its conversion takes: made from any value that
// converts to that type without narrowing (an int32_t or a uint16_t for "%d", but not an
// unsigned or a long; a string literal or a c_str() for "%s", but not a std::string or
// a null pointer constant).
template <class T>
class MessageArg {
public:
    template <class U>
    requires(!std::is_null_pointer_v<std::remove_cvref_t<U>>) && requires(U&& value) { T{std::forward<U>(value)}; }
    MessageArg(U&& value) : value_{std::forward<U>(value)} {}

    T value() const { return value_; }

private:
    T value_;
};

// The parameter of one argument of type `T`; the message alone decides the types (the
// arguments are not deduced from).
template <class T>
using ArgFor = std::type_identity_t<MessageArg<T>>;

}  // namespace zem
