#include "units/infantry/infantry.h"

// Until the figure models author their joint angles, every frame holds the
// neutral standing pose: all twenty values 0.
const float kAnimKeyPoses[kAnimRows * kAnimFrames * kAnimPoseValues] = {};
