/*
 * Computes each Sample from closed-form sines of t, so the same t and Motion always give the same
 * values. Only the roll amplitude and the yaw start differ between Motion values.
 */
#include "motion.h"

#include <cmath>

namespace standin {

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double Gravity = 9.80665;
constexpr double DegToRad = Pi / 180.0;

constexpr double RollFrequency = 0.1;
constexpr double PitchAmplitude = 5.0, PitchFrequency = 0.07;
constexpr double YawRate = 3.0;
constexpr double HeaveAmplitude = 0.3, HeaveFrequency = 0.125;
} // namespace

Sample motionAt(double t, const Motion &motion)
{
    const double wRoll = 2.0 * Pi * RollFrequency;
    const double wPitch = 2.0 * Pi * PitchFrequency;
    const double wHeave = 2.0 * Pi * HeaveFrequency;

    Sample s;
    s.roll = motion.rollAmplitude * std::sin(wRoll * t);
    s.rollRate = motion.rollAmplitude * wRoll * std::cos(wRoll * t);
    s.pitch = PitchAmplitude * std::sin(wPitch * t);
    s.pitchRate = PitchAmplitude * wPitch * std::cos(wPitch * t);
    // fmod keeps the sign of its first argument, so a negative start gives a negative remainder.
    // Adding 360 maps, for example, -30 to 330.
    s.yaw = std::fmod(motion.yawStart + YawRate * t, 360.0);
    if (s.yaw < 0.0)
        s.yaw += 360.0;
    s.yawRate = YawRate;
    s.heave = HeaveAmplitude * std::sin(wHeave * t);
    s.heaveVelocity = HeaveAmplitude * wHeave * std::cos(wHeave * t);
    const double heaveAcc = -HeaveAmplitude * wHeave * wHeave * std::sin(wHeave * t);

    const double r = s.roll * DegToRad;
    const double p = s.pitch * DegToRad;
    // The heave acceleration adds to gravity along the vertical. At t = 2 s, sin(wHeave*t) = 1, so
    // this is 9.81 - 0.3*0.785^2 ≈ 9.62 m/s^2.
    const double vertical = Gravity + heaveAcc;
    s.accX = vertical * std::sin(p);
    s.accY = -vertical * std::sin(r) * std::cos(p);
    s.accZ = -vertical * std::cos(r) * std::cos(p);
    return s;
}

} // namespace standin
