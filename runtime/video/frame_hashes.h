// Frame hashes and snapshot frames: what a run showed, frame by frame, for tests that compare whole runs.
//
// KORVANE_FRAME_HASHES names a file that receives one line per presented frame: the frame number (see
// FrameNumber), a blank, and the 64-bit FNV-1a hash of the frame as 16 lower-case hexadecimal digits. The hash
// is taken over the frame's RGB565 pixels, rows top to bottom, each pixel as two bytes, low byte first, exactly
// as shown on the display. Two runs showed the same frames when their files are the same.
//
// KORVANE_SNAPSHOT_FRAMES lists frame numbers ("30,31,120"); the pictures of those frames are saved beside the
// display snapshot's name (KORVANE_SNAPSHOT): "shot.png" gives "shot-30.png", "shot-31.png" and so on, in the
// snapshot's format.
#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a, 64 bits, over the pixels' bytes (low byte first).
uint64_t HashFramePixels(const uint16_t* pixels, size_t count);
// The name of a snapshot frame: the frame number joined to the snapshot name before its extension.
void SnapshotFrameName(const char* snapshot_name, int64_t frame, char* name, size_t size);

// Opens the hash file and reads the list of snapshot frames named by the environment. Start-up calls it before
// it moves to the executable's folder, so a relative hash file name is taken from where the program was
// started. A file that cannot be written or a list that cannot be read ends the program with status 1.
void OpenFrameRecords();
// The frame about to be shown: its hash line and, when listed, its picture. Frames of start-up (frame 0) are
// not recorded.
void NoteShownFrame();
// Closes the hash file (tests; at the end of a program the process's exit closes it, every line already
// written through).
void CloseFrameRecords();
