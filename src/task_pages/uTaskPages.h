#pragma once

// Makes the task pages known to the main window: "Add a task..." opens the task dialog in create
// mode, and the tasks tab has its page. The program block calls it before the main window is made; tests call it likewise.

void InstallTaskPages();

// Registers the task dialog's pages of the trigger and action kinds (InstallTaskPages does it too).
void RegisterTaskPropertyPages();
