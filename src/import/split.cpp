// The tracks over the two sides: as the sources give them, at a count the user names, or at the
// break where both sides fit the tape and are most even, the order always kept.
#include <algorithm>

#include "import.h"

int even_break(const std::vector<long>& seconds, long side_seconds) {
    long total = 0;
    for (long s : seconds) total += s;
    int best = -1;
    long best_longer = 0;
    long a = 0;
    for (std::size_t k = 0; k <= seconds.size(); ++k) {
        if (k > 0) a += seconds[k - 1];
        const long b = total - a;
        const long longer = std::max(a, b);
        if (longer > side_seconds) continue;
        // Of breaks with the same longer side the later one: side A the longer.
        if (best < 0 || longer <= best_longer) {
            best = static_cast<int>(k);
            best_longer = longer;
        }
    }
    return best;
}

namespace {

// The break with the shortest longer side whatever the tape, for a list that fits none.
int most_even_break(const std::vector<long>& seconds) {
    long total = 0;
    for (long s : seconds) total += s;
    return even_break(seconds, total);
}

}  // namespace

SplitResult split_tracks(std::vector<Track> tracks, const SplitRequest& request, const TapeChoice& tape) {
    SplitResult result;
    result.tape_named = tape.minutes > 0;
    std::vector<long> seconds;
    bool sides_given = false;
    for (const Track& t : tracks) {
        seconds.push_back(t.seconds == NO_TIME ? 0 : t.seconds);
        if (t.seconds == NO_TIME) ++result.untimed;
        if (t.side != NO_SIDE) sides_given = true;
    }
    const bool automatic = request.mode == SplitRequest::AUTO || (request.mode == SplitRequest::DEFAULT && !sides_given);
    int at = static_cast<int>(tracks.size());
    if (request.mode == SplitRequest::COUNT) {
        at = std::min(request.side_a, static_cast<int>(tracks.size()));
    } else if (automatic) {
        result.automatic = true;
        if (result.tape_named) {
            at = even_break(seconds, tape_side_seconds(tape.minutes, tape.leader_seconds));
        } else {
            at = -1;
            for (int minutes : STANDARD_TAPES) {
                at = even_break(seconds, tape_side_seconds(minutes, tape.leader_seconds));
                if (at >= 0) {
                    result.tape_minutes = minutes;
                    break;
                }
            }
        }
        if (at < 0) at = most_even_break(seconds);
    }
    if (automatic || request.mode == SplitRequest::COUNT) {
        for (std::size_t i = 0; i < tracks.size(); ++i)
            result.sides[static_cast<int>(i) < at ? SIDE_A : SIDE_B].push_back(std::move(tracks[i]));
    } else {
        // As given: a track without a side goes with the one before it, side A at first.
        int side = SIDE_A;
        for (Track& t : tracks) {
            if (t.side != NO_SIDE) side = t.side;
            result.sides[side].push_back(std::move(t));
        }
    }
    long longer = 0;
    for (const auto& side : result.sides) {
        long total = 0;
        for (const Track& t : side) total += t.seconds == NO_TIME ? 0 : t.seconds;
        longer = std::max(longer, total);
    }
    // Not named: the tape chosen above, else the shortest that the sides as split fit, else
    // the longest there is.
    if (result.tape_named) result.tape_minutes = tape.minutes;
    if (result.tape_minutes == 0) result.tape_minutes = shortest_tape(longer, tape.leader_seconds);
    if (result.tape_minutes == 0) result.tape_minutes = STANDARD_TAPES[STANDARD_TAPE_COUNT - 1];
    const long room = tape_side_seconds(result.tape_minutes, tape.leader_seconds);
    result.over_seconds = longer > room ? longer - room : 0;
    return result;
}
