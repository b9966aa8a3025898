#pragma once

namespace dalvane::core {

// The dates of a movie's file that a change sets: its creation date, and its modification time
// too when the user turns that on (off unless asked: it is what file managers sort by, and
// backup tools take a changed one for a changed file). For a read, whether the modification time
// is to be read with what it takes to set it. The movie's own header (its creation times and date
// texts) only when the user turns that on: it is the one target that writes into the movie.
struct DateTargets {
    bool creationDate = true;
    bool modificationTime = false;
    bool movieHeader = false;

    // Whether a change of these dates is planned ahead with its batch: journaled in the batch's
    // first flush and made through the file held open since. The creation date alone is; a change
    // that also sets the modification time or writes the movie's header is made alone, with its
    // own flush.
    bool plannedAhead() const { return creationDate && !modificationTime && !movieHeader; }
};

} // namespace dalvane::core
