<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>frmMain</name>
    <message>
        <source>TAVRIN 电阻传感器变送器 调试软件</source>
        <translation>TAVRIN Resistance Sensor Transmitter Set-up Tool</translation>
    </message>
</context>
</TS>
