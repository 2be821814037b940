// written by the settings work
