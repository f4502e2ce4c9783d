// The end of a run: standard output checked, the outputs put in place or abandoned,
// the error file written whole, the exit status decided.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/replacing_file.hpp"
#include "platform/text_writer.hpp"

namespace zem {

class MessageSink;
struct RunFiles;
struct RunOutputs;

// The error file of `-o`, written whole like the outputs. Without a writer when none
// was named or it cannot be created (the messages then stay on standard output).
struct ErrorFile {
    std::string path;  // as typed
    ReplacingFile file;
    std::unique_ptr<TextWriter> writer;
};

ErrorFile openErrorFile(const std::optional<std::string>& path);

// What a failed run does to the previous outputs: a single run deletes them; a run of
// zem --watch leaves them in place, so a program that reloads the archive keeps a
// working one.
enum class AfterFailure : std::uint8_t { DeletePrevious, KeepPrevious };

// Ends a run that `status` (from the conversion) describes. The outputs are the
// archive, the symbol file and the dependency file (when named); they change as one
// set, under the output lock, so concurrent runs never leave a mix:
// - a completed run whose standard output and error file took every byte replaces
//   them with the new ones;
// - a failed run (a failed image, a write or read error, standard output lost to a
//   full disk or any other fault) removes its temporary files and deletes the
//   previous outputs (regular files only, through their links);
// - a refused run (an image line or *Palette statement that named one of the files
//   the run writes, or a path the dependency file cannot name), a run that could not
//   open its settings file or create its outputs, and a run whose standard output was
//   a pipe with no reader left remove their temporary files and leave the previous
//   outputs as they were.
// The error file is then put in place, unless its messages were lost or it is one of
// the images. No thread of the run's is left by then. Interrupting signals wait until
// all of this is done and are then dropped: the run ends with the status returned,
// which says what its outputs are. Returns the exit status. With
// AfterFailure::KeepPrevious a failed run leaves the previous outputs as a refused run
// does.
int endRun(int status, MessageSink& messages, RunOutputs& outputs, const RunFiles& files, ErrorFile& errorFile,
           AfterFailure afterFailure = AfterFailure::DeletePrevious);

}  // namespace zem
