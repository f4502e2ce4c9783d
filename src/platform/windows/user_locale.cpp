// Windows form of the user's locale: the console's output code page (the ANSI code
// page when the process has no console) and the user interface language.
#include "platform/user_locale.hpp"

#include <windows.h>

namespace zem {

UserLocale userLocale() {
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        codePage = GetACP();
    }
    return localeFromCodePage(codePage, GetUserDefaultUILanguage());
}

}  // namespace zem
