/*
 * Maps key presses to answers for each question. Escape always gives the answer answerForClose
 * gives. One letter can mean different answers: D is Discard for Quit and Recovery but TakeDisk
 * for BlockGone. Any unlisted key, and any key for Question::None, gives Answer::None, so the
 * question stays open.
 */
#include "studio/studio_questions.h"

Answer answerForKey(Question question, SDLKey key) {
    if (key == SDLK_ESCAPE) return answerForClose(question);
    switch (question) {
        case Question::Quit:
            if (key == SDLK_s) return Answer::Save;
            if (key == SDLK_d) return Answer::Discard;
            if (key == SDLK_c) return Answer::Cancel;
            break;
        case Question::Conflict:
            if (key == SDLK_f) return Answer::TakeDisk;
            if (key == SDLK_m) return Answer::KeepEdits;
            break;
        case Question::BlockGone:
            if (key == SDLK_d) return Answer::TakeDisk;
            if (key == SDLK_p) return Answer::KeepEdits;
            break;
        case Question::Recovery:
            if (key == SDLK_r) return Answer::Restore;
            if (key == SDLK_d) return Answer::Discard;
            if (key == SDLK_n) return Answer::NotNow;
            break;
        case Question::None: break;
    }
    return Answer::None;
}

Answer answerForClose(Question question) {
    switch (question) {
        case Question::Quit: return Answer::Cancel;
        case Question::Conflict:
        // Both conflict kinds keep the edits, so closing never throws work away.
        case Question::BlockGone: return Answer::KeepEdits;
        case Question::Recovery: return Answer::NotNow;
        case Question::None: break;
    }
    return Answer::None;
}
