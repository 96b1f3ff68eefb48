// Evolutionary distance from the fractional identity of an aligned pair.
#pragma once

// Kimura distance for FractId in [0, 1]. With p = 1 - FractId: below
// p = 0.75 the closed form -ln(1 - p - p^2/5); from 0.75 to 0.93 the
// built-in table in steps of 0.001 (1.95 up to 9.88); above 0.93 the
// saturated value 10.
double KimuraDist(double FractId);
