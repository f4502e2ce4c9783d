#include "driver/settings_warnings.hpp"

#include <string>

namespace zem {

void SettingsWarnings::enable(TextWriter& out, MessageForm form, std::string settingsPath) {
    out_ = &out;
    form_ = form;
    settingsPath_ = std::move(settingsPath);
}

void SettingsWarnings::writeWarning(std::int32_t line, std::string_view text) {
    ++count_;
    out_->write(formatMessage(form_, msg::WarningLead, settingsPath_.c_str(), static_cast<int>(line)));
    out_->write(text);
    out_->write("\n");
}

void SettingsWarnings::reportStrictFailure() {
    if (enabled()) {
        out_->write(formatMessage(form_, msg::StrictFailed, static_cast<int>(count_)));
    }
}

void SettingsWarnings::noteOneShot(OneShot kind, std::string_view statement, bool setsValues) {
    if (!enabled()) {
        return;
    }
    PendingOneShot& pending = oneShots_[static_cast<std::size_t>(kind)];
    pending.statement = setsValues ? std::string(statement) : std::string();
    pending.line = line_;
}

void SettingsWarnings::imageUsedOneShots() {
    for (PendingOneShot& pending : oneShots_) {
        pending.statement.clear();
    }
}

void SettingsWarnings::geometryResetsOneShots() {
    for (PendingOneShot& pending : oneShots_) {
        if (!pending.statement.empty()) {
            warnAt(pending.line, msg::WarnResetBeforeUse, pending.statement.c_str(), static_cast<int>(line_));
            pending.statement.clear();
        }
    }
}

}  // namespace zem
