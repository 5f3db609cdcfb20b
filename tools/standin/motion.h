// Motion of the stand-in sensor: a ship rolling and pitching slowly on a turn.
#ifndef TRELVIX_STANDIN_MOTION_H
#define TRELVIX_STANDIN_MOTION_H

namespace standin {

// One measurement. Angles in degrees (yaw 0..360), rates in degrees per second,
// heave in metres, heave velocity in metres per second, accelerations in m/s^2.
struct Sample
{
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    double rollRate = 0.0;
    double pitchRate = 0.0;
    double yawRate = 0.0;
    double heave = 0.0;
    double heaveVelocity = 0.0;
    double accX = 0.0;
    double accY = 0.0;
    double accZ = 0.0;
};

// What sets one ship's motion apart from another's: a second stand-in
// sensor moves its own way.
struct Motion
{
    double rollAmplitude = 10.0; // degrees
    double yawStart = 30.0;      // degrees
};

// The motion at time t seconds. Pure and deterministic: the stream feeds it
// sample number / rate, so tests can compute every value that was sent.
//   roll  10 deg amplitude (motion.rollAmplitude) at 0.1 Hz, pitch 5 deg at 0.07 Hz,
//   yaw   starts at 30 deg (motion.yawStart) and turns at 3 deg/s, wrapping at 360,
//   heave 0.3 m amplitude at 0.125 Hz,
//   rates are the exact derivatives, accelerations are gravity seen through
//   roll and pitch plus the heave acceleration.
Sample motionAt(double t, const Motion &motion = Motion());

} // namespace standin

#endif
