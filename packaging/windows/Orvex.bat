@echo off
rem Starts the simulator (unless one runs already) and the interpreter's shell beside it.
setlocal
cd /d "%~dp0"
tasklist /fi "imagename eq OrvexSimulator.exe" 2>nul | find /i "OrvexSimulator.exe" >nul
if errorlevel 1 (
    start "" OrvexSimulator.exe
    timeout /t 3 /nobreak >nul
)
echo Type a statement and press Enter, for example:   file examples\square.txt
echo "exit" ends the shell; Escape in the simulator window closes the simulator.
echo.
OrvexInterpreter.exe
