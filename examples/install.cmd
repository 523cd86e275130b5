@echo off
rem Stand-in for the product's installer: records what it was given and
rem writes the status file that the launcher reads once it has ended. It
rem ends with exit code 0, or with the code in INSTALL_EXIT_CODE when that
rem is set (3010: success, Windows must restart).
echo installer: command line arguments=[%*]>> "%~dp0demo.log"
echo installer: working directory=[%CD%]>> "%~dp0demo.log"
set STATUS_DIR=%CommonProgramFiles%\Novell\ni\data
if not exist "%STATUS_DIR%" mkdir "%STATUS_DIR%"
> "%STATUS_DIR%\TessarinStatus.ini" echo [Tessarin]
>> "%STATUS_DIR%\TessarinStatus.ini" echo InstallStatus=1
if not defined INSTALL_EXIT_CODE exit /b 0
echo installer: exit code=[%INSTALL_EXIT_CODE%]>> "%~dp0demo.log"
exit /b %INSTALL_EXIT_CODE%
