#pragma once
// The image decoders' log lines. Outside the decode of a file each line goes
// out at once as "Image: <text>". While Image::initWithImageFile decodes a
// file the lines are gathered instead, and a file that does not decode gets
// one line naming it, the first time that file fails (a game retrying a
// damaged picture every frame logs it once).

namespace cc {

void imageLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace cc
