#pragma once

// The in-process video encoder front end: one conversion described by an argument vector, as the encoder's
// command line would take it, run as a function call on the calling thread.
//
// Understood: "-i FILE" (inputs: an audio file, or with "-f image2" a numbered image sequence whose
// path holds a printf pattern such as "%04d"; a literal "%" elsewhere in such a path is written "%%"),
// "-f FORMAT", "-r RATE" (frames per second of the next input or of the output), "-acodec copy", "-b BITRATE"
// (video), "-s WxH" (output size, bicubic scaling), "-y" (replace the output), and one output file whose
// name picks the container. Video is encoded as MPEG-4 Part 2; audio is copied as it is, less the encoder
// priming and padding a CAF file's packet table names (the MP4 gets an edit list). "-h", "-version", "-L" and
// the lists ("-formats", "-codecs", "-bsfs", "-protocols", "-filters", "-pix_fmts", "-sample_fmt list",
// "-pix_fmt list") print to standard output and end the call with status 0, converting nothing.
//
// It installs no signal handlers, never reads standard input and never touches the terminal; messages go to
// the app's log. Calls are serialised: one conversion runs at a time.

#include <atomic>
#include <cstdint>
#include <functional>

// Called on the converting thread with the number of video frames encoded so far: at most every 0.5 s while
// encoding, and once more when the output is complete.
using EncodingProgressCallback = std::function<void(int32_t framesEncoded)>;

namespace FfmpegStatus {
constexpr int kFinished = 0;
// A refused option, an unreadable input or a failed conversion.
constexpr int kFailed = 1;
// `stop` was set.
constexpr int kStopped = 255;
} // namespace FfmpegStatus

// Answers the exit status. On any status but 0 no output file is left: a file this call created is removed.
// `stop`, when given, is polled between packets; setting it ends the conversion early.
int main_ffmpeg(int argc, const char* const argv[], const EncodingProgressCallback& progress,
    const std::atomic<bool>* stop = nullptr);
