// Written by the drawing work in progress.
