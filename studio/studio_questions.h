#pragma once

// The questions the studio asks in a box over the show, and what answers
// them: the key in brackets on each button, Escape, and the window's close
// box. Escape and the close box give every question its answer that changes
// nothing (Cancel, keeping the edits, "not now"), so a box is never stuck and
// a close request is never lost while one is up.

#include <SDL/SDL.h>

enum class Question {
    None,
    Quit,       // unsaved edits when quitting: Save [S], Discard [D], Cancel [C]
    Conflict,   // a track changed on disk while it has unsaved edits: take the file's keys [F], keep my edits [M]
    BlockGone,  // a track's block went from the text while it has unsaved edits: drop my edits [D],
                // put it back into the text [P]
    Recovery,   // a recovery file from an earlier session: Restore [R], Discard [D], Not now [N]
};

enum class Answer {
    None,       // not an answer: the question stays
    Save,       // Quit: save, then quit once nothing is unsaved
    Discard,    // Quit: quit without saving; Recovery: remove the file
    Cancel,     // Quit: stay
    TakeDisk,   // Conflict, BlockGone: the disk's keys replace the edits
    KeepEdits,  // Conflict, BlockGone: the edits stay, unsaved
    Restore,    // Recovery: its keys become edits, and the file goes
    NotNow,     // Recovery: nothing restored, the file stays for the next start
};

// The answer `key` gives to `question`.
Answer answerForKey(Question question, SDLKey key);

// The answer closing the window gives to `question`: the same as Escape.
Answer answerForClose(Question question);
