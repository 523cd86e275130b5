// The post-install command chain.
#pragma once

// Runs the chain after the installer recorded success: commandText holds
// Command1 as read once the installer had ended, and its capacity bytes are
// reused for Command2, ... each read once the one before it has ended, until the first
// missing or empty one. A command that cannot be started is passed over;
// exit codes are logged and change nothing.
void RunPostInstallCommands(char* commandText, unsigned long capacity);
