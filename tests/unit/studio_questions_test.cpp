// The studio's questions: each button's key answers its own question only;
// Escape and the window's close box answer every question with the answer
// that changes nothing.
#include <gtest/gtest.h>

#include "studio/studio_questions.h"

namespace {

// A key only counts for its own question: d under Conflict, f under BlockGone and s under Recovery
// all give Answer::None, and with Question::None even Escape gives None.
TEST(StudioQuestions, KeysAnswerTheirQuestion) {
    struct Case {
        Question question;
        SDLKey key;
        Answer answer;
    };
    const Case cases[] = {
        {Question::Quit, SDLK_s, Answer::Save},
        {Question::Quit, SDLK_d, Answer::Discard},
        {Question::Quit, SDLK_c, Answer::Cancel},
        {Question::Quit, SDLK_ESCAPE, Answer::Cancel},
        {Question::Quit, SDLK_m, Answer::None},
        {Question::Conflict, SDLK_f, Answer::TakeDisk},
        {Question::Conflict, SDLK_m, Answer::KeepEdits},
        {Question::Conflict, SDLK_ESCAPE, Answer::KeepEdits},
        {Question::Conflict, SDLK_d, Answer::None},
        {Question::BlockGone, SDLK_d, Answer::TakeDisk},
        {Question::BlockGone, SDLK_p, Answer::KeepEdits},
        {Question::BlockGone, SDLK_ESCAPE, Answer::KeepEdits},
        {Question::BlockGone, SDLK_f, Answer::None},
        {Question::Recovery, SDLK_r, Answer::Restore},
        {Question::Recovery, SDLK_d, Answer::Discard},
        {Question::Recovery, SDLK_n, Answer::NotNow},
        {Question::Recovery, SDLK_ESCAPE, Answer::NotNow},
        {Question::Recovery, SDLK_s, Answer::None},
        {Question::None, SDLK_ESCAPE, Answer::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answerForKey(c.question, c.key), c.answer) << int(c.question) << " " << int(c.key);
}

// Checking the close box against answerForKey with Escape for every question, None included, ties
// the two together, so changing one mapping without the other fails here.
TEST(StudioQuestions, ClosingTheWindowAnswersAsEscapeDoes) {
    for (Question question :
         {Question::None, Question::Quit, Question::Conflict, Question::BlockGone, Question::Recovery})
        EXPECT_EQ(answerForClose(question), answerForKey(question, SDLK_ESCAPE)) << int(question);
    // Beyond matching Escape, the two answers that change nothing are pinned by value.
    EXPECT_EQ(answerForClose(Question::Quit), Answer::Cancel) << "the studio stays, with its edits";
    EXPECT_EQ(answerForClose(Question::Recovery), Answer::NotNow) << "the file stays";
}

}  // namespace
