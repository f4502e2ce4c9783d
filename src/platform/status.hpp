// Status: the one failure type of the converter. A step either succeeds or fails
// with the text of the line the run writes for it; the message sink writes that
// line (framed, or as it is for the few texts that carry their own form).
#pragma once

#include <string>
#include <string_view>

namespace zem {

class [[nodiscard]] Status {
public:
    // How the failure line is written.
    enum class Form : unsigned char {
        none,    // success
        framed,  // two blanks, the text, "  Abort." and a line end
        plain,   // the text as it is (it carries its own line end)
    };

    Status() = default;
    static Status success() { return Status(); }
    static Status failure(std::string_view text) { return Status(Form::framed, text); }
    static Status plainFailure(std::string_view text) { return Status(Form::plain, text); }

    bool ok() const { return form_ == Form::none; }
    explicit operator bool() const { return ok(); }
    Form form() const { return form_; }
    const std::string& text() const { return text_; }

private:
    Status(Form form, std::string_view text) : form_(form), text_(text) {}

    Form form_ = Form::none;
    std::string text_;
};

}  // namespace zem
