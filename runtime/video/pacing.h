// The pacing of frames to the frame rate (the command that sets the rate, SetFrameRate, is the video
// context's: video/video_context.h).
//
// Frames are paced on a fixed grid of deadlines that starts when video opens: a presentation sleeps until
// about 3 ms before its deadline, polls window events for the rest, then moves the deadline on by whole
// periods, skipping those that passed during a slow frame.
#pragma once

// The pacing half of a presentation. Returns 0.0 when a quit request (Escape or a quit event) was seen, before
// the deadline is touched; otherwise the milliseconds spent plus 1.0, with deadline moved past now.
double PaceToDeadline(double& deadline, double period);
// Paces a frame the program spent without presenting on the video context's grid (1.0 without one). Start-up
// installs it as the clock's idle frame pacer.
double PaceIdleVideoFrame();
