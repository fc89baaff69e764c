/*
 * Builds a fresh handle for each job, lends it the answers and the connection source, and runs it
 * at once.
 */
#include "restore/RestorePreviewRunner.h"

#include "restore/RestorePreviewHandle.h"

namespace vm {

void TRestorePreviewRunner::RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                                                   TMyRestorePreviewHandler &) {
  TRestorePreviewStartHandle(Job, {Answers, &CurrentSource}).Update();
}

} // namespace vm
