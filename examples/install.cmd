@echo off
rem Stand-in for the product's installer: records what it was given and
rem writes the status file that the launcher reads once it has ended.
echo installer: command line arguments=[%*]>> "%~dp0demo.log"
echo installer: working directory=[%CD%]>> "%~dp0demo.log"
set STATUS_DIR=%CommonProgramFiles%\Novell\ni\data
if not exist "%STATUS_DIR%" mkdir "%STATUS_DIR%"
> "%STATUS_DIR%\TessarinStatus.ini" echo [Tessarin]
>> "%STATUS_DIR%\TessarinStatus.ini" echo InstallStatus=1
