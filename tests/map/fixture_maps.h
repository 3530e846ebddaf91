#pragma once
#include "map_test_support.h"

// A village on a river: every kind of cell code on 8 x 8 cells.
inline MapPaint VillagePaint()
{
    PaintBuilder b(8, 8);
    b.AllLevels(2);
    b.Level(6, 6, 4).Level(6, 7, 4).Level(7, 6, 3).Level(5, 6, 3).Level(7, 7, 3);
    for (int y = 0; y < 8; ++y)
        b.Code(1, y, 25);  // the river along y
    b.Code(1, 3, 91);  // a wooden bridge across it
    b.Overlay(0, 3, 46).Overlay(2, 3, 46).Overlay(3, 3, 46);  // a dirt road along x
    b.Overlay(4, 3, 47);  // and its bend
    b.Overlay(2, 0, 96).Overlay(2, 1, 96).Overlay(2, 2, 96);  // a paved road along y
    b.Overlay(5, 5, 154).Overlay(6, 5, 154).Overlay(7, 5, 154);  // rails along x
    b.Code(5, 0, 14).Code(6, 0, 14).Code(5, 1, 14).Code(6, 1, 14);  // woods
    b.Code(7, 3, 14);  // a lone wood
    b.Code(3, 6, 16).Code(2, 6, 18).Code(0, 6, 12).Code(0, 7, 17);
    b.Code(4, 4, 47);  // paving
    b.Code(3, 1, 59).Fire(3, 1, 1);  // a burning light building
    b.Code(3, 4, 83).Code(3, 5, 84);  // two joined heavy buildings
    b.Code(5, 4, 87);  // a church
    b.Code(6, 3, 100).Code(7, 1, 133).Code(4, 7, 178);  // wall, hedge, bocage
    return b.Take();
}

// Hills, a cliff and a road over them.
inline MapPaint ReliefPaint()
{
    PaintBuilder b(8, 8);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            b.Level(x, y, x < 4 ? 1 : 7);
    b.Level(2, 2, 3).Level(2, 5, -1);  // a top and a pit
    b.Code(3, 1, 14).Code(4, 1, 14).Code(3, 2, 15).Code(4, 2, 15);  // woods over the cliff
    b.Code(3, 6, 25).Code(4, 6, 25);  // water falling over it
    for (int x = 0; x < 8; ++x)
        b.Overlay(x, 4, 97);  // a paved road along x, up the cliff
    b.Code(6, 6, 164).Code(6, 7, 162);  // bocage on the high ground
    return b.Take();
}
