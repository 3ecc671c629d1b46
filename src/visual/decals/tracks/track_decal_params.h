#pragma once
// The process-wide parameters that shape every track decal: how close points merge, how long a
// track may grow and which turns stop it. Scripts change two of them with
// SetGlobalTrackParams; tests set and restore the whole record.

namespace tsr {

struct TrackDecalParams {
  // A track whose summed length passes it stops.
  float max_track_length = 50.0f;
  // Points closer than its square root to the last point are ignored.
  float min_point_distance_sq = 0.001f;
  // Moves shorter than its square root are tested for a reversal; a continued track starts its
  // square root behind the previous track's end.
  float join_distance_sq = 0.01f;
  // Merged short moves summing past it stop the track.
  float max_short_move_sum = 0.25f;
  // cos 175°: a short move turning back this sharply is not straight.
  float reverse_cos = -0.9961947f;
  // cos 100°: a short move bending less than this keeps its own point.
  float bend_cos = -0.17364822f;
};

const TrackDecalParams& GetTrackDecalParams();
// Returns the record it replaces.
TrackDecalParams SetTrackDecalParams(const TrackDecalParams& params);
// minPointDistanceSq = min_distance², joinDistanceSq = join_distance². A distance that is not a
// finite number changes nothing (a NaN square would let every point through): false.
bool SetGlobalTrackParams(float min_distance, float join_distance);

}  // namespace tsr
