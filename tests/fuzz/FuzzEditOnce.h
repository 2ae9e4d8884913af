#pragma once

#include "imaging/Animation.h"
#include "imaging/AnimationOperations.h"
#include "imaging/ComposedScreens.h"
#include "imaging/PlaybackScene.h"
#include "platform/MemoryBudget.h"
#include "tests/fuzz/FuzzOneInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace fuzz_edit {

[[noreturn]] inline void Broken(const std::string& what)
{
    std::fprintf(stderr, "edit property broken: %s\n", what.c_str());
    std::abort();
}

// The frames as a finding's message shows them: place, size, table, largest index, transparency.
inline std::string FramesOf(const Animation& animation)
{
    std::string text = "screen " + std::to_string(animation.Width) + "x" + std::to_string(animation.Height) + ", global " +
                       std::to_string(animation.GlobalColors ? animation.GlobalColors->size() : 0);
    for (const FramePtr& frame : animation.Frames) {
        int largest = -1;
        if (frame->Pixels) {
            for (uint8_t index : *frame->Pixels) {
                largest = std::max<int>(largest, index);
            }
        }
        text += "; frame " + std::to_string(frame->Left) + "," + std::to_string(frame->Top) + " " +
                std::to_string(frame->Width) + "x" + std::to_string(frame->Height) + " local " +
                std::to_string(frame->LocalColors ? frame->LocalColors->size() : 0) + " largest index " +
                std::to_string(largest) + " transparent " + std::to_string(frame->TransparentIndex()) + " disposal " +
                std::to_string(frame->Disposal());
    }
    return text;
}

// The screens `edited` plays in its first pass are those of `source` in reverse.
inline void CheckReversed(const Animation& source, const Animation& edited)
{
    ComposedScreens sourceScreens(source);
    PlaybackScene scene(edited.Width, edited.Height, edited.KeepsScene());
    const int count = sourceScreens.Count();
    if (edited.PlayedFrameCount() != count) {
        Broken("reversing changed the number of frames played");
    }
    for (int i = 0; i < count; ++i) {
        const AnimationFrame& frame = *edited.Frames[static_cast<size_t>(i)];
        if (scene.Show(frame, edited.ColorsOf(frame)) != sourceScreens.At(count - 1 - i)) {
            Broken("reversed frame " + std::to_string(i) + " shows another screen (from " + FramesOf(source) + " to " +
                   FramesOf(edited) + ")");
        }
    }
}

struct EditCase {
    const char* Name;
    std::function<Animation(const Animation&, const OperationFeedback&)> Edit;
    // Whether the total playing time stays the same.
    bool KeepsTime;
};

inline const std::vector<EditCase>& EditCases()
{
    static const std::vector<EditCase> cases = {
        {"reverse", [](const Animation& a, const OperationFeedback& f) { return ReverseFrames(a, {}, f); }, true},
        {"yoyo", [](const Animation& a, const OperationFeedback& f) { return YoyoFrames(a, f); }, false},
        {"every 2", [](const Animation& a, const OperationFeedback& f) { return KeepEveryNthFrame(a, 2, f); }, true},
        {"drop duplicates", [](const Animation& a, const OperationFeedback& f) { return RemoveDuplicateFrames(a, f); }, true},
        {"autocrop", [](const Animation& a, const OperationFeedback& f) { return AutoCropAnimation(a, f); }, true},
        {"frames 1-2", [](const Animation& a, const OperationFeedback& f) { return TrimFrames(a, 1, 2, f); }, false},
        {"rotate 90, drop duplicates",
         [](const Animation& a, const OperationFeedback& f) { return RemoveDuplicateFrames(RotateAnimation(a, 90), f); }, true},
        {"flip v, speed 3", [](const Animation& a, const OperationFeedback&) { return ChangeSpeed(FlipAnimation(a, FlipDirection::Vertical), 3); },
         false},
        {"resize 7x5",
         [](const Animation& a, const OperationFeedback& f) { return ResizeAnimation(a, 7, 5, MainDocumentReduction(), f); }, true},
    };
    return cases;
}

// Saves the animation and reads the file again, as the edit command's output is read.
inline void CheckSavesAndLoads(const Animation& edited, const char* name)
{
    TGIFImage document;
    edited.CopyToDocument(document);
    TMemoryStream saved;
    try {
        document.SaveToStream(saved);
    } catch (const Exception& e) {
        Broken(std::string(name) + ": the result cannot be saved: " + e.Message() + " (" + FramesOf(edited) + ")");
    }
    TGIFImage again;
    saved.SetPosition(0);
    LoadFuzzInput(again, saved.Memory(), static_cast<size_t>(saved.Size()));
}

}  // namespace fuzz_edit

// One edit fuzzing step, shared by the fuzz target and the test that replays its findings: the
// bytes loaded under the fuzzing budget, then each of a few operations (and chains of them) on
// what was read. An operation may refuse (an exception: too little memory, nothing to keep); what
// it makes must play as it promises, save and load again, and give back every byte it claimed.
inline void FuzzEditOnce(const uint8_t* data, size_t size)
{
    using namespace fuzz_edit;
    const ScopedMemoryBudget budget(kFuzzMemoryBudget);
    TGIFImage image;
    LoadFuzzInput(image, data, size);
    if (image.FrameList().ItemCount() == 0) {
        return;
    }
    const uint64_t heldBefore = MemoryBudget::HeldBytes();
    const Animation source = Animation::FromDocument(image);
    for (const EditCase& edit : EditCases()) {
        bool approximated = false;
        OperationFeedback feedback;
        feedback.Warning = [&approximated](const std::string&) { approximated = true; };
        try {
            const Animation edited = edit.Edit(source, feedback);
            if (edit.KeepsTime && edited.PlayingTime() != source.PlayingTime()) {
                Broken(std::string(edit.Name) + " changed the playing time");
            }
            if (std::string(edit.Name) == "reverse" && !approximated) {
                CheckReversed(source, edited);
            }
            CheckSavesAndLoads(edited, edit.Name);
        } catch (const Exception&) {
        }
        if (MemoryBudget::HeldBytes() != heldBefore) {
            Broken(std::string(edit.Name) + " left memory claimed");
        }
    }
}
