#pragma once
// Processor time of the calling thread: what a stretch of work cost it, whatever else the machine
// ran meanwhile (a busy machine lengthens the stretch, not this).
#include <QtGlobal>

namespace utils {
qint64 threadCpuNs();
} // namespace utils
