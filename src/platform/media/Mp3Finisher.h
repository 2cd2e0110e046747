#pragma once

#include <QString>

// Finishes, in place, an MP3 file whose writer stopped before its end (a
// killed process, a full disk), as the encoder finishes a normal one: whole
// frames only, and an Info frame with the frame count, delay and padding of
// what the file holds. The file must open with our unfinished Info frame;
// any other file is left as it is.
//
// It changes only what holds no audio: a last frame that the end cuts short
// is completed when a few bytes are missing (as the encoder completes its
// last frame) or cut off, and the Info frame's fields are written last. A
// crash in between leaves an unfinished file that reads as before and can be
// finished again. Nothing is written unless libmpg123 finds the same frames
// as our walk, before and after the last frame is mended, so the file never
// reads less than before and the length written is what reads.
class Mp3Finisher {
public:
    enum class Outcome {
        finished,
        alreadyFinished, // its Info frame already describes it
        notOurs,         // no unfinished Info frame, or damage that libmpg123 reads otherwise: untouched
        failed,          // could not be opened or written; see `problem`
    };
    struct Result {
        Outcome outcome = Outcome::notOurs;
        QString problem;
    };

    static Result finish(const QString& path);
};
