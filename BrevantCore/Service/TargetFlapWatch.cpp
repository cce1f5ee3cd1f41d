#include "BrevantCore/Service/TargetFlapWatch.h"

#include <algorithm>

namespace BrevantCore {

TargetFlapWatch::Verdict TargetFlapWatch::observe(const TargetEndpoint& answer)
{
    // Back and forth: a change to a target that an earlier answer of the window gave.
    const bool returned = !answers_.empty() && answers_.back() != answer &&
                          std::find(answers_.begin(), answers_.end(), answer) != answers_.end();
    answers_.push_back(answer);
    while (answers_.size() > window) {
        answers_.pop_front();
    }
    if (!inEpisode_) {
        if (!returned) {
            return Verdict::follow;
        }
        inEpisode_ = true;
        return Verdict::beganFlapping;
    }
    const bool steady = answers_.size() >= settledAnswers &&
                        std::all_of(answers_.end() - settledAnswers, answers_.end(),
                                    [&](const TargetEndpoint& seen) { return seen == answer; });
    if (!steady) {
        return Verdict::flapping;
    }
    inEpisode_ = false;
    // The settled target alone: an answer of the episode returning later is a new move.
    answers_.assign(1, answer);
    return Verdict::settled;
}

void TargetFlapWatch::reset()
{
    answers_.clear();
    inEpisode_ = false;
}

std::vector<TargetEndpoint> TargetFlapWatch::recentTargets() const
{
    std::vector<TargetEndpoint> targets;
    for (const auto& answer : answers_) {
        if (std::find(targets.begin(), targets.end(), answer) == targets.end()) {
            targets.push_back(answer);
        }
    }
    return targets;
}

} // namespace BrevantCore
