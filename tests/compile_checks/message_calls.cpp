// Calls of the typed messages that must not compile. Each ctest case compiles this file
// with -DZEM_CALL=<n>: case 0 is a set of right calls and must compile (it shows the
// check itself works), every other case is one wrong call and must fail to compile.
#include <string>

#include "messages/message_catalogue.hpp"
#include "messages/message_sink.hpp"
#include "messages/status.hpp"

namespace zem {

void calls(MessageSink& messages, unsigned width, long bytes, const std::string& path) {
#if ZEM_CALL == 0
    messages.say(msg::Totals, 3, 20, bytes);
    messages.say(msg::ProgressCellSize, width, width);
    messages.say(msg::ImportCannotRead, path.c_str());
    messages.consoleSay(msg::BfntReadFailed, 65, 1);
    messages.report(Status::failure(msg::ImageIsRunFile, path, "archive"));
    (void)formatMessage(MessageForm::English, msg::DivCorrected, 20);
    (void)failureLine(MessageForm::English, msg::ImageNotRegular, "a.bmp", "sub/a.bmp");
#elif ZEM_CALL == 1   // an argument missing
    messages.say(msg::Totals, 3, 20);
#elif ZEM_CALL == 2   // an argument too many
    messages.say(msg::TooManyColors, 1);
#elif ZEM_CALL == 3   // a std::string for "%s"
    messages.say(msg::ImportCannotRead, path);
#elif ZEM_CALL == 4   // a number for "%s"
    messages.consoleSay(msg::ErrorFileIsImage, 7);
#elif ZEM_CALL == 5   // an unsigned for "%d"
    messages.say(msg::DivCorrected, width);
#elif ZEM_CALL == 6   // a long for "%d"
    messages.say(msg::ProgressNoSymbol, bytes);
#elif ZEM_CALL == 7   // a signed value for "%u"
    messages.say(msg::ProgressCellSize, width, -1);
#elif ZEM_CALL == 8   // a failure status of a message with a number
    messages.report(Status::failure(msg::StrictFailed, "1"));
#elif ZEM_CALL == 9   // a failure status with a text its message does not take
    messages.report(Status::failure(msg::OutOfMemory, path));
#elif ZEM_CALL == 10  // a text argument of a failure line missing
    (void)failureLine(MessageForm::English, msg::ImageIsRunFile, "set.txt", "set.ZEM");
#elif ZEM_CALL == 11  // a host failure of a message that takes no path
    messages.sayHostFailure(msg::TooManyColors, path, "reason");
#elif ZEM_CALL == 12  // a null pointer for "%s"
    messages.say(msg::ImportNotArchive, nullptr);
#endif
}

}  // namespace zem
