// 2^x and sin x with the same bits on every build. The system libraries differ here (one
// computes 2^x on the x87 unit, the other in SSE2 with its own tables), and the pitch
// models round these values to whole periods and hertz, so a last-bit difference could
// move a note. These use plain double arithmetic only and are accurate to well under an
// ulp; tests check that every value the player rounds agrees with the C library's on
// Linux. Any thread.
#pragma once

double portableExp2(double x);
double portableSin(double x);
