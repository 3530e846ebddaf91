// Database indexes the unit tests share (the fixture database's rows, force
// codes, weapon ids), named once so that test files can be compiled together.
#pragma once

#include <cstdint>

inline constexpr int32_t kAirborneSquad = 6;
inline constexpr int32_t kAntiTankGun = 18;  // 57 mm M1
inline constexpr int32_t kBazooka = 75;  // rocket launcher, 0..150 m
inline constexpr int32_t kBazookaTeam = 13;  // 2 men, a launcher
inline constexpr int32_t kBritishForce = 3;
inline constexpr int32_t kCasemate88 = 207;  // kind 39
inline constexpr int32_t kCasematePak40 = 208;  // silhouette 0.58
inline constexpr int32_t kCompanyHeadquarters = 1;
inline constexpr int32_t kEngineerSquad = 9;  // two charges
inline constexpr int32_t kFlamethrower = 84;
inline constexpr int32_t kForceBritish = 4;
inline constexpr int32_t kForceGermanArmy = 6;
inline constexpr int32_t kForceUsArmy = 0;
inline constexpr int32_t kGermanForce = 6;
inline constexpr int32_t kGermanRifleSquad = 0;
inline constexpr int32_t kGermanSquad = 185;
inline constexpr int32_t kGermanStormBoat = 206;
inline constexpr int32_t kHalfTrack = 0;  // carries 5, two places
inline constexpr int32_t kHeavyAntiTankGun = 19;  // 3-inch M5
inline constexpr int32_t kHeavyGun = 19;  // speed class 1
inline constexpr int32_t kMachineGunTeam = 11;  // .30 M1919A4, speed class 3
inline constexpr int32_t kMortar81 = 79;
inline constexpr int32_t kMortarTeam = 15;  // 60 mm M2
inline constexpr int32_t kObserver105 = 24;  // weapon 87
inline constexpr int32_t kOpelBlitz = 203;  // kind 9: never mistaken
inline constexpr int32_t kOpen = 0;
inline constexpr int32_t kPak36Team = 167;  // 3.7 cm PaK 36
inline constexpr int32_t kPak40 = 9;  // gun, 0..3000 m
inline constexpr int32_t kPanzerIvH = 145;  // crew 5, roof closed
inline constexpr int32_t kPanzerschreck = 27;  // rocket launcher, 0..150 m
inline constexpr int32_t kPavedRoad = 9;
inline constexpr int32_t kPlatoonHeadquarters = 0;  // 6 men, no heavy weapon, tracked
inline constexpr int32_t kRifleSquad = 3;  // 12 men: 10 rifles, a BAR, a carbine
inline constexpr int32_t kRoadOverpass = 39;  // a bridge deck over a road
inline constexpr int32_t kSdKfz251 = 172;  // Sd.Kfz. 251/1: open-topped, carries a squad
inline constexpr int32_t kSherman = 10;
inline constexpr int32_t kShermanM4 = 10;  // silhouette 0.88, stabiliser bit 2
inline constexpr int32_t kShermanV = 73;  // crew 5
inline constexpr int32_t kStormBoat = 46;  // 1 t, 20 mph, boat
inline constexpr int32_t kTrees = 13;
inline constexpr int32_t kUsAirborne = 1;
inline constexpr int32_t kUsForce = 0;
inline constexpr int32_t kVolkssturm = 10;
