#include "driver/watch.hpp"

#include <array>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "driver/command_line.hpp"
#include "driver/run.hpp"
#include "messages/message_sink.hpp"
#include "platform/file_watcher.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/path.hpp"
#include "platform/text_writer.hpp"

namespace zem {

namespace {

// How long the watched files must stay unchanged before the next run: a save in
// several writes, or several files saved at once, starts one run.
constexpr std::chrono::milliseconds kSettleTime{100};

// The time of day as HH:MM:SS.
std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    std::array<char, 16> text{};
    if (local == nullptr || std::strftime(text.data(), text.size(), "%H:%M:%S", local) == 0) {
        return "--:--:--";
    }
    return text.data();
}

long millisecondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// A line of the watcher's on the console, in the run's message form, on a line of its own.
template <class... A>
void sayOnConsole(TextWriter& console, MessageForm form, Message<A...> message, ArgFor<A>... args) {
    MessageSink sink(console);
    sink.setForm(form);
    if (!console.atLineStart()) {
        console.write("\n");
    }
    sink.say(message, args...);
    console.flush();
}

// The watch's own failure, where a run's failures go: framed on standard error in the
// framed forms, on the console in the Shift-JIS form.
void sayWatchFailure(TextWriter& console, MessageForm form, const std::string& reason) {
    TextWriter standardError(stderr);
    MessageSink sink(console);
    sink.setForm(form);
    sink.setDiagnosticStream(standardError);
    sink.runFailure(msg::WatchFailed, reason.c_str());
    console.flush();
    standardError.finish();
}

void sayRunLine(TextWriter& console, const RunReport& report, int status, long milliseconds) {
    const std::string time = timeOfDay();
    sayOnConsole(console, report.form, status == kExitSuccess ? msg::WatchRunCompleted : msg::WatchRunFailed,
                 time.c_str(), report.patterns, milliseconds);
}

}  // namespace

bool watchRequested(const std::vector<std::string>& args) {
    const CommandLine line = parseCommandLine(args);
    return line.request == Request::Convert && line.watch && line.namesSettingsFile();
}

int watchSettings(const std::vector<std::string>& args, TextWriter& console) {
    const CommandLine line = parseCommandLine(args);
    assert(line.namesSettingsFile());
    FileWatcher watcher;
    // Watched from the first run on, so that a change during it is seen (a folder a run
    // names for the first time is watched from that run's end on).
    const std::array<std::string, 1> settings = {hostPath(line.rest.front())};
    watcher.watch(settings);
    int completed = -1;  // no run completed yet
    while (startRepeatedRun(completed)) {
        RunReport report;
        const auto started = std::chrono::steady_clock::now();
        completed = runZem(args, console, {}, nullptr, &report);
        const long milliseconds = millisecondsSince(started);
        if (report.watchedFiles.empty()) {
            return completed;  // the command line was refused: every run would be
        }
        // The new files are watched before the line says the run is done.
        const bool watching = watcher.watch(report.watchedFiles);
        sayRunLine(console, report, completed, milliseconds);
        if (console.readerGone()) {
            return completed;  // nobody reads the lines any more
        }
        const WatchResult result = watching ? watcher.waitForChange(kSettleTime) : WatchResult::Failed;
        if (result == WatchResult::Failed) {
            sayWatchFailure(console, report.form, watcher.failureReason());
        }
        if (result != WatchResult::Changed) {
            return completed;
        }
    }
    return completed;
}

}  // namespace zem
