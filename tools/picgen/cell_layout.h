// How the scene lays a cell picture in a map cell: the texture coordinates of
// the point (fx, fy) of the cell (world x and y within it, 0..1) for an
// orientation, the rotation 0..3 plus 4 when mirrored. The picture's own
// top row (v = 0) is the first row of the map's shape patterns, north.
#pragma once

namespace picgen {

inline void CellUv(int orientation, double fx, double fy, double& u, double& v) {
    switch (orientation & 7) {
        case 0: u = fx; v = 1 - fy; break;
        case 1: u = 1 - fy; v = 1 - fx; break;
        case 2: u = 1 - fx; v = fy; break;
        case 3: u = fy; v = fx; break;
        case 4: u = 1 - fx; v = 1 - fy; break;
        case 5: u = fy; v = 1 - fx; break;
        case 6: u = fx; v = fy; break;
        default: u = 1 - fy; v = fx; break;
    }
}

}  // namespace picgen
