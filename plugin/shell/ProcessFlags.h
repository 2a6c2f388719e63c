#pragma once
// Process-wide flags that steer the plug-in across nodes: rebind mode (read without a lock
// from computes, deformers and drawing) and the painting-error flag (raised by weight
// painting, read and cleared by the TendrixStatus command under its mutex).

bool getRebindMode();
// Written only by the TendrixStatus command.
void setRebindMode(bool on);

void setPaintingErrorOccurred();
bool paintingErrorOccurred();
void resetPaintingError();
