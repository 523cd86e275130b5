@echo off
rem Stand-in for a post-install command.
echo post-install: [%*] in [%CD%]>> "%~dp0demo.log"
