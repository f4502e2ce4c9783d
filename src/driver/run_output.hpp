// The outputs of a run, one RunOutput each: the path it goes to, the file written
// whole, and the writer filling it. They are created, finished, put in place,
// abandoned and deleted here only, as one set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_files.hpp"
#include "messages/message_sink.hpp"
#include "platform/binary_writer.hpp"
#include "platform/file.hpp"
#include "platform/replacing_file.hpp"
#include "platform/text_writer.hpp"

namespace zem {

// Deletes the previous output at the run path `path` (through its links, a regular
// file only); nothing for an empty path.
void removePreviousOutput(const std::string& path);

template <class Writer>
struct RunOutput {
    std::string path;              // the run path as typed; empty when the run has no such output
    ReplacingFile file;            // in place only after a completed run (see run_end.hpp)
    std::optional<Writer> writer;  // set once the file is created

    // Creates the file at `path`; false, with the host's reason, when it cannot be.
    bool start(std::string& reason) {
        file = createRunOutput(path, &reason);
        if (!file) {
            return false;
        }
        writer.emplace(file.takeFile());
        return true;
    }
    bool started() const { return writer.has_value(); }

    // Finishes the writer; false after the could-not-write line.
    bool finishWriting(MessageSink& messages) {
        if (!writer || writer->finish()) {
            return true;
        }
        messages.sayHostFailure(msg::OutputWriteFailed, path, writeFailureReason(writer->errorCode()));
        return false;
    }

    void removePrevious() const { removePreviousOutput(path); }
};

struct RunOutputs {
    RunOutput<BinaryWriter> archive;
    RunOutput<TextWriter> symbols;
    RunOutput<File> dependencies;  // --depfile: written after a completed run, put in place after the others

    bool started() const { return symbols.started(); }
    // Finishes both writers; false when a write failed (each with its line).
    bool finishWriting(MessageSink& messages);
    // Puts the outputs in place, the dependency file last; false (with the line) when
    // one could not be.
    bool commit(MessageSink& messages);
    void abandon();
    // Deletes the previous outputs as one set.
    void removePrevious() const;
};

}  // namespace zem
