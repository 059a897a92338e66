/*
 * Runs the studio's question box: the open question, the box over the show, and what each answer
 * changes. `studio.prompt` holds the pending question; openQuestion turns a Conflict prompt into
 * Conflict or BlockGone by the kind of the oldest track-file conflict. drawPrompt runs in each UI
 * frame: it opens an ImGui modal when a question appears and closes it when none is left. Its
 * buttons send answers through answerForKey, so a click and the bracketed key reach answerQuestion
 * the same way. answerQuestion acts on `studio.prompt`, clears it or keeps it for the next
 * conflict, and tells the frame schedule the overlay changed.
 */
#include <imgui.h>

#include <cstdio>
#include <string>

#include "studio/studio_session.h"

// The questions the studio asks in a box over the show (see
// studio/studio_questions.h for what answers them), and what each answer does.
namespace studio {

namespace {

// The recovery file's keys become edits (restore), or the file goes
// (discard), or both stay for the next start (not now).
void answerRecovery(Studio& studio, Answer answer) {
    const std::string file = TrackFiles::recoveryPath();
    if (answer == Answer::Restore) {
        EditHistory& history = studio.editor->history();
        int restored = 0;
        // Only keys whose track name is still in the history and which `apply` accepts count, e.g.
        // three recovered tracks with one no longer loaded report 2.
        for (const auto& entry : studio.recovered) {
            const int track = history.findTrack(entry.first);
            if (track >= 0 && history.apply(track, entry.second)) ++restored;
        }
        noteOnHud(studio, "restored unsaved edits of " + std::to_string(restored) + " tracks from " + file);
        // The file is removed even when some of its tracks could not be restored.
        std::remove(file.c_str());
    } else if (answer == Answer::Discard) {
        noteOnHud(studio, "discarded the unsaved edits in " + file);
        std::remove(file.c_str());
    } else {
        noteOnHud(studio, "kept " + file + " for the next start");
    }
    // Cleared for every answer, Not now included: the box is not offered again this session,
    // though the file stays on disk.
    studio.recovered.clear();
}

}  // namespace

Question openQuestion(const Studio& studio) {
    // A BlockGone conflict is also stored as a Conflict prompt, so only the conflicts list tells
    // the two apart.
    if (studio.prompt != Question::Conflict) return studio.prompt;
    const std::vector<TrackConflict>& conflicts = studio.files->conflicts();
    // A Conflict prompt with no conflicts left shows nothing rather than reading `front()` of an
    // empty list.
    if (conflicts.empty()) return Question::None;
    return conflicts.front().blockGone ? Question::BlockGone : Question::Conflict;
}

void answerQuestion(Studio& studio, Answer answer) {
    if (answer == Answer::None) return;
    // Switches on the stored prompt, so a BlockGone answer lands in the Conflict case: TakeDisk
    // drops the edits, KeepEdits puts the block back.
    switch (studio.prompt) {
        case Question::Quit:
            if (answer == Answer::Save) saveTracks(studio);
            // Quits only when the save really left nothing unsaved; a save that fails clears the
            // prompt and the studio stays open.
            studio.done = answer == Answer::Discard || (answer == Answer::Save && !hasUnsaved(studio));
            studio.prompt = Question::None;
            break;
        case Question::Conflict: {
            std::string note;
            studio.files->resolveConflict(answer == Answer::TakeDisk, studio.editor->history(), note);
            noteOnHud(studio, note);
            // Each answer resolves only the oldest conflict; while others remain, the prompt stays
            // Conflict and the next one is asked.
            studio.prompt = studio.files->conflicts().empty() ? Question::None : Question::Conflict;
            break;
        }
        case Question::Recovery:
            answerRecovery(studio, answer);
            studio.prompt = Question::None;
            break;
        default: studio.prompt = Question::None; break;
    }
    studio.schedule.overlayChanged();
}

// Its buttons and their keys (in brackets) answer it.
void drawPrompt(Studio& studio) {
    const char* id = "##question";
    const Question question = openQuestion(studio);
    if (question == Question::None) {
        // Answered by a key: the box closes from inside its own frame.
        if (studio.promptBoxOpen && ImGui::BeginPopupModal(id)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        studio.promptBoxOpen = false;
        return;
    }
    // OpenPopup is called only on the frame the question first appears, tracked by
    // `promptBoxOpen`.
    if (!studio.promptBoxOpen) ImGui::OpenPopup(id);
    studio.promptBoxOpen = true;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Centred across the window, 35% of the way down, with the box's own centre as the pivot.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.35f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar))
        return;
    // A button answers as its key does.
    auto button = [&studio, question](const char* label, SDLKey key, bool last = false) {
        // A click gives exactly the answer of the bracketed key, so buttons and keys cannot
        // disagree.
        if (ImGui::Button(label)) answerQuestion(studio, answerForKey(question, key));
        if (!last) ImGui::SameLine();
    };
    switch (question) {
        case Question::Quit:
            ImGui::Text("%s. Save before quitting?", studio.editor->unsavedSummary().c_str());
            button("Save [S]", SDLK_s);
            button("Discard [D]", SDLK_d);
            button("Cancel [C]", SDLK_c, true);
            break;
        case Question::Conflict: {
            const TrackConflict& conflict = studio.files->conflicts().front();
            ImGui::Text("%s changed on disk while the studio holds unsaved edits of %s.", conflict.source.c_str(),
                        studio.editor->history().name(conflict.track).c_str());
            button("Take the file's keys [F]", SDLK_f);
            button("Keep my edits [M]", SDLK_m, true);
            break;
        }
        case Question::BlockGone: {
            const TrackConflict& conflict = studio.files->conflicts().front();
            ImGui::Text("The block of %s is gone from %s while the studio holds unsaved edits of it.",
                        studio.editor->history().name(conflict.track).c_str(), conflict.source.c_str());
            button("Drop my edits [D]", SDLK_d);
            button("Put it back into the text [P]", SDLK_p, true);
            break;
        }
        case Question::Recovery:
            ImGui::Text("%s holds unsaved edits of %zu tracks from an earlier session.", TrackFiles::recoveryPath(),
                        studio.recovered.size());
            button("Restore [R]", SDLK_r);
            button("Discard [D]", SDLK_d);
            button("Not now [N]", SDLK_n, true);
            break;
        case Question::None: break;
    }
    // A button pressed this frame may already have answered the question, so the box closes here
    // before EndPopup.
    if (openQuestion(studio) == Question::None) {
        ImGui::CloseCurrentPopup();
        studio.promptBoxOpen = false;
    }
    ImGui::EndPopup();
}

}  // namespace studio
