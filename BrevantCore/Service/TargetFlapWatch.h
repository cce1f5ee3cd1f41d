#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace BrevantCore {

// Tells a target that moved from one that swings back and forth between answers of the
// discovery server (A, B, A ...). A move is followed at once; an answer that returns to a
// target seen within the last few answers begins a flapping episode, during which the
// forwarder stays where it is, so the sessions are not torn down at every check. The
// episode ends when the server gives the same target several times in a row: that is the
// target it settled on, and the forwarder follows it. Only answers the server really gave
// are observed; a fallback to the cached target is no answer.
class TargetFlapWatch {
public:
    // The answers looked back on, and how many equal answers in a row end an episode.
    static constexpr std::size_t window = 4;
    static constexpr std::size_t settledAnswers = 3;

    enum class Verdict {
        follow,        // no episode: the answer is the target
        beganFlapping, // this answer began an episode: stay, say so once
        flapping,      // still in the episode: stay, quietly
        settled,       // the episode ended on this answer: it is the target
    };

    Verdict observe(const TargetEndpoint& answer);
    // Forgets everything (the discovery URL changed, or a fresh configuration was loaded).
    void reset();
    bool inEpisode() const { return inEpisode_; }
    // The distinct targets of the recent answers, in the order first seen.
    std::vector<TargetEndpoint> recentTargets() const;

private:
    std::deque<TargetEndpoint> answers_;
    bool inEpisode_ = false;
};

} // namespace BrevantCore
