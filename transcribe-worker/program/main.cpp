// kiv-transcribe: the local transcription worker kiv starts as a child process.
// It takes no arguments; the protocol runs over standard input and output.

#include <unistd.h>

#include "transcribe_worker/worker.h"

int main() {
  return kiv::transcribe::worker_main(STDIN_FILENO);
}
