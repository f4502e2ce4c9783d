// POSIX form of the user's locale: the locale variables, read as text, so a Japanese
// locale counts whether or not it is installed.
#include "platform/user_locale.hpp"

#include <cstdlib>

namespace zem {

UserLocale userLocale() {
    return localeFromVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace zem
