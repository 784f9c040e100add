<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Artwork</name>
    <message>
        <source>温度/电阻变送模块调试软件</source>
        <translation>Transmitter set-up tool</translation>
    </message>
    <message>
        <source>R-T 特性曲线</source>
        <translation>R-T curves</translation>
    </message>
    <message>
        <source>温度 T / ℃</source>
        <translation>Temperature T / ℃</translation>
    </message>
    <message>
        <source>双通道温度/电阻变送器  ·  Modbus RTU 从站</source>
        <translation>Two-channel transmitter  ·  Modbus RTU slave</translation>
    </message>
    <message>
        <source>设置 · 测试 · 监视</source>
        <translation>Set up · Test · Monitor</translation>
    </message>
</context>
<context>
    <name>BusModel</name>
    <message>
        <source>与参考行 (站地址 %1) 不同: %2</source>
        <translation>Differs from the reference row (station %1): %2</translation>
    </message>
    <message>
        <source>参考行</source>
        <translation>Reference row</translation>
    </message>
</context>
<context>
    <name>BusTrendWindow</name>
    <message>
        <source>总线曲线 - </source>
        <translation>Bus trend - </translation>
    </message>
    <message>
        <source>电阻 (Ω)</source>
        <translation>Resistance (Ω)</translation>
    </message>
    <message>
        <source>站 %1 %2</source>
        <translation>Station %1 %2</translation>
    </message>
</context>
<context>
    <name>BusView</name>
    <message>
        <source>总线视图</source>
        <translation>Bus view</translation>
    </message>
    <message>
        <source>站地址列表, 例如 1-10,20 (1 到 247)</source>
        <translation>Stations, e.g. 1-10,20 (1 to 247)</translation>
    </message>
    <message>
        <source>列出</source>
        <translation>List</translation>
    </message>
    <message>
        <source>读取全部配置</source>
        <translation>Read all settings</translation>
    </message>
    <message>
        <source>实时读取</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>轮流读取每个站的温度和阻值, 与主窗口共用串口</source>
        <translation>Reads each station&apos;s temperatures and resistances in turn, sharing the port with the main window</translation>
    </message>
    <message>
        <source>与参考行不同的设置以颜色标出</source>
        <translation>Settings that differ from the reference row are coloured</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>选中的行 (未选时为全部) 以制表符分隔复制</source>
        <translation>Copies the selected rows (all when none is selected), tab-separated</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>站地址:</source>
        <translation>Stations:</translation>
    </message>
    <message>
        <source>参考行:</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>站 %1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>已复制 %1 行</source>
        <translation>%1 row(s) copied</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>已导出 %1</source>
        <translation>Exported %1</translation>
    </message>
    <message>
        <source>正在读取全部配置...</source>
        <translation>Reading all settings...</translation>
    </message>
    <message>
        <source>实时读取中</source>
        <translation>Live reading</translation>
    </message>
    <message>
        <source>%1 个站</source>
        <translation>%1 station(s)</translation>
    </message>
    <message>
        <source>记录...</source>
        <translation>Log...</translation>
    </message>
    <message>
        <source>实时读取的每一轮记录到 CSV 文件, 每站一行</source>
        <translation>Log every live round to a CSV file, one row per station</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>选中的站 (未选时为全部) 的曲线</source>
        <translation>Trend of the selected stations (all when none is selected)</translation>
    </message>
    <message>
        <source>无法打开记录文件
%1</source>
        <translation>Cannot open the log file
%1</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop log</translation>
    </message>
    <message>
        <source>记录文件写入失败，记录已停止
%1</source>
        <translation>Writing the log file failed; logging has stopped
%1</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>线损校准</source>
        <translation>Lead-resistance calibration</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>参考电阻 (Ω)</source>
        <translation>Reference (Ω)</translation>
    </message>
    <message>
        <source>允许误差 (Ω)</source>
        <translation>Tolerance (Ω)</translation>
    </message>
    <message>
        <source>通道输入端接已知电阻（参考电阻，或已知温度下的传感器）。先测量，确认后才写入线损补偿；失败时恢复原来的补偿。</source>
        <translation>A known resistance on the channel&apos;s input (a reference resistor, or the sensor at a known temperature). It measures first and writes the compensation only when told; a failure puts the compensation found back.</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>opening the port</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>CH%1 读数 %2 Ω，线损补偿 %3 Ω。按“写入”写入试验补偿和算出的补偿。</source>
        <translation>CH%1 reads %2 Ω with a compensation of %3 Ω. &quot;Write&quot; writes a trial compensation, then the one worked out.</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>合格：CH%1 线损补偿 %2 Ω，读数 %3 Ω</source>
        <translation>PASS: CH%1 compensation %2 Ω, reads %3 Ω</translation>
    </message>
    <message>
        <source>不合格：%1</source>
        <translation>FAIL: %1</translation>
    </message>
</context>
<context>
    <name>Catalogue</name>
    <message>
        <source>读CH1</source>
        <translation>CH1</translation>
    </message>
    <message>
        <source>读CH2</source>
        <translation>CH2</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read both</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>Reset comm</translation>
    </message>
    <message>
        <source>请先选择</source>
        <translation>Choose an entry first</translation>
    </message>
    <message>
        <source>%1: 请输入 %2 到 %3 之间的数值</source>
        <translation>%1: enter a number from %2 to %3</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translation>Temp. (℃)</translation>
    </message>
    <message>
        <source>传感器阻值(Ω)</source>
        <translation>Resistance (Ω)</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>通道使能</source>
        <translation>Channel enable</translation>
    </message>
    <message>
        <source>量程设置</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>传感器类型</source>
        <translation>Sensor type</translation>
    </message>
    <message>
        <source>传感器B值设置</source>
        <translation>Sensor B value</translation>
    </message>
    <message>
        <source>传感器K值设置(欧）</source>
        <translation>Sensor K value (Ω)</translation>
    </message>
    <message>
        <source>线损补偿设置（欧）</source>
        <translation>Line loss compensation (Ω)</translation>
    </message>
    <message>
        <source>错误输出值</source>
        <translation>Error output value</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>the PC side does not support 1.5; test with 2.0 stop bits</translation>
    </message>
</context>
<context>
    <name>CommissionReport</name>
    <message>
        <source>合格</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>调试证书</source>
        <translation>Test certificate</translation>
    </message>
    <message>
        <source>模块 硬件ID %1 (0x%2)</source>
        <translation>Module, hardware ID %1 (0x%2)</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>站地址 (读回)</source>
        <translation>Station (read back)</translation>
    </message>
    <message>
        <source>通信 (读回)</source>
        <translation>Line (read back)</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>不合格原因</source>
        <translation>Reason of the FAIL</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>temperature</translation>
    </message>
    <message>
        <source>电阻</source>
        <translation>resistance</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>方案无检查</source>
        <translation>The profile names no checks.</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>参考值</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>测量值</source>
        <translation>Measured</translation>
    </message>
    <message>
        <source>偏差</source>
        <translation>Deviation</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>线损校准</source>
        <translation>Lead-resistance calibration</translation>
    </message>
    <message>
        <source>校准前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>原补偿</source>
        <translation>Compensation found</translation>
    </message>
    <message>
        <source>写入补偿</source>
        <translation>Compensation written</translation>
    </message>
    <message>
        <source>校准后</source>
        <translation>After</translation>
    </message>
    <message>
        <source>保持原样</source>
        <translation>left as found</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>读回</source>
        <translation>Read back</translation>
    </message>
    <message>
        <source>zh-CN</source>
        <translation>en</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>客户</source>
        <translation>Customer</translation>
    </message>
    <message>
        <source>订单</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>产品</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>TAVRIN 双通道温度/电阻变送器</source>
        <translation>TAVRIN two-channel temperature/resistance transmitter</translation>
    </message>
    <message>
        <source>方案文件</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>方案文件 SHA-256</source>
        <translation>Profile SHA-256</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Tool version</translation>
    </message>
    <message>
        <source>参考仪器</source>
        <translation>Reference instrument</translation>
    </message>
    <message>
        <source>参考仪器校准日期</source>
        <translation>Reference calibrated on</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>%1 个，合格 %2 个，不合格 %3 个</source>
        <translation>%1 (%2 passed, %3 failed)</translation>
    </message>
    <message>
        <source>总结论</source>
        <translation>Overall result</translation>
    </message>
    <message>
        <source>模块一览</source>
        <translation>Modules in this batch</translation>
    </message>
    <message>
        <source>硬件ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>签字</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <source>测试人：</source>
        <translation>Tester:</translation>
    </message>
    <message>
        <source>日期：</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>审核人：</source>
        <translation>Approver:</translation>
    </message>
    <message>
        <source>%1 (线损校准)</source>
        <translation>%1 (calibration)</translation>
    </message>
    <message>
        <source>未写入 (方案: %1)</source>
        <translation>not written (profile: %1)</translation>
    </message>
</context>
<context>
    <name>CommissionWindow</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>硬件ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>通信</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>CH1 温度</source>
        <translation>CH1 °C</translation>
    </message>
    <message>
        <source>CH1 电阻</source>
        <translation>CH1 Ω</translation>
    </message>
    <message>
        <source>CH1 检查</source>
        <translation>CH1 check</translation>
    </message>
    <message>
        <source>CH2 温度</source>
        <translation>CH2 °C</translation>
    </message>
    <message>
        <source>CH2 电阻</source>
        <translation>CH2 Ω</translation>
    </message>
    <message>
        <source>CH2 检查</source>
        <translation>CH2 check</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>批量调试</source>
        <translation>Commissioning</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>方案文件</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>选择...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>下一个站地址</source>
        <translation>Next station</translation>
    </message>
    <message>
        <source>报告文件</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>CSV 文件，已有的报告接着写</source>
        <translation>CSV file; an existing report is continued</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>打印报告</source>
        <translation>Printable</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>选择方案文件和报告文件，接上第一个模块，按“开始”</source>
        <translation>Choose the profile and the report, connect the first module, press &quot;Start&quot;</translation>
    </message>
    <message>
        <source>已完成 %1 个，合格 %2 个，不合格 %3 个</source>
        <translation>Done %1: %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>方案文件 (*.json)</source>
        <translation>Profiles (*.json)</translation>
    </message>
    <message>
        <source>无法读取方案文件 %1：%2</source>
        <translation>Cannot read the profile %1: %2</translation>
    </message>
    <message>
        <source>方案文件 %1 有误：%2</source>
        <translation>The profile %1 is wrong: %2</translation>
    </message>
    <message>
        <source>请先关闭主窗口的串口：批量调试自己打开所选的串口，按方案逐个改变波特率。</source>
        <translation>Close the main window&apos;s port first: commissioning opens the chosen port itself and changes its rate as the profile says.</translation>
    </message>
    <message>
        <source>没有可用的串口</source>
        <translation>There is no port</translation>
    </message>
    <message>
        <source>请选择方案文件</source>
        <translation>Choose a profile</translation>
    </message>
    <message>
        <source>请选择报告文件</source>
        <translation>Choose a report file</translation>
    </message>
    <message>
        <source>站地址 %1 不在方案的站地址计划中</source>
        <translation>Station %1 is not in the profile&apos;s address plan</translation>
    </message>
    <message>
        <source>报告文件无法使用：%1</source>
        <translation>The report cannot be used: %1</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Opening the port</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>正在调试  ID %1 → 站地址 %2</source>
        <translation>Working  ID %1 → station %2</translation>
    </message>
    <message>
        <source>等待模块</source>
        <translation>Waiting for a module</translation>
    </message>
    <message>
        <source> → 站地址 %1</source>
        <translation> → station %1</translation>
    </message>
    <message>
        <source>合格  ID %1</source>
        <translation>PASS  ID %1</translation>
    </message>
    <message>
        <source>可以取下模块，接上下一个</source>
        <translation>Take the module off and connect the next</translation>
    </message>
    <message>
        <source>不合格  ID %1</source>
        <translation>FAIL  ID %1</translation>
    </message>
    <message>
        <source>报告文件无法写入：%1</source>
        <translation>The report cannot be written: %1</translation>
    </message>
    <message>
        <source>打印报告无法写入：%1</source>
        <translation>The printable report cannot be written: %1</translation>
    </message>
    <message>
        <source>方案的站地址计划已用完</source>
        <translation>The profile&apos;s address plan is used up</translation>
    </message>
    <message>
        <source>串口已恢复：%1</source>
        <translation>The port is back: %1</translation>
    </message>
    <message>
        <source>串口已断开，查找时重新打开：%1</source>
        <translation>The port went away; opening it again at each look: %1</translation>
    </message>
    <message>
        <source>CH1 下限</source>
        <translation>CH1 lower</translation>
    </message>
    <message>
        <source>CH1 上限</source>
        <translation>CH1 upper</translation>
    </message>
    <message>
        <source>CH1 偏差</source>
        <translation>CH1 deviation</translation>
    </message>
    <message>
        <source>CH2 下限</source>
        <translation>CH2 lower</translation>
    </message>
    <message>
        <source>CH2 上限</source>
        <translation>CH2 upper</translation>
    </message>
    <message>
        <source>CH2 偏差</source>
        <translation>CH2 deviation</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>本批次的操作员（写入调试证书）：</source>
        <translation>Operator of this batch (on the test certificate):</translation>
    </message>
    <message>
        <source>线损校准...</source>
        <translation>Lead calibration...</translation>
    </message>
    <message>
        <source>请先关闭线损校准：它用着所选的串口。</source>
        <translation>Close the lead calibration first: it holds the chosen port.</translation>
    </message>
    <message>
        <source>批量调试进行中：请先停止</source>
        <translation>A commissioning run is on: stop it first</translation>
    </message>
    <message>
        <source>请先关闭主窗口的串口：线损校准自己打开所选的串口。</source>
        <translation>Close the main window&apos;s port first: the lead calibration opens the chosen port itself.</translation>
    </message>
    <message>
        <source>(选择报告后, 写在报告旁)</source>
        <translation>(beside the report, once it is chosen)</translation>
    </message>
</context>
<context>
    <name>ConfigFiles</name>
    <message>
        <source>地址: 请输入 %1 到 %2 之间的数值</source>
        <translation>Address: enter a value from %1 to %2</translation>
    </message>
    <message>
        <source>%1 异常响应 (异常码 %2)</source>
        <translation>%1 exception reply (code %2)</translation>
    </message>
    <message>
        <source>%1 无应答</source>
        <translation>%1 no answer</translation>
    </message>
    <message>
        <source>保存配置: 正在读取站地址 %1</source>
        <translation>Save config: reading station %1</translation>
    </message>
    <message>
        <source>保存配置: 站地址 %1: %2, 未保存</source>
        <translation>Save config: station %1: %2, not saved</translation>
    </message>
    <message>
        <source>保存配置: %1: %2</source>
        <translation>Save config: %1: %2</translation>
    </message>
    <message>
        <source>保存配置: 站地址 %1 (硬件ID %2) 已保存到 %3</source>
        <translation>Save config: station %1 (hardware ID %2) saved to %3</translation>
    </message>
    <message>
        <source>载入配置: %1: %2</source>
        <translation>Load config: %1: %2</translation>
    </message>
    <message>
        <source>载入配置: 正在读取站地址 %1</source>
        <translation>Load config: reading station %1</translation>
    </message>
    <message>
        <source>载入配置: 站地址 %1: %2, 未写入</source>
        <translation>Load config: station %1: %2, nothing written</translation>
    </message>
    <message>
        <source>载入配置: 已取消</source>
        <translation>Load config: cancelled</translation>
    </message>
    <message>
        <source>载入配置: 文件中有不能写入的值, 未写入</source>
        <translation>Load config: the file holds values the module does not take, nothing written</translation>
    </message>
    <message>
        <source>载入配置: %1: 写入 %2, 读回 %3</source>
        <translation>Load config: %1: wrote %2, reads %3</translation>
    </message>
    <message>
        <source>站地址 %1: 写入 %2 项后, %3, 其余未写入</source>
        <translation>Station %1: after %2 settings written, %3; the rest not written</translation>
    </message>
    <message>
        <source>站地址 %1: 写入 %2 项, %3 项读回不同</source>
        <translation>Station %1: %2 settings written, %3 read back different</translation>
    </message>
    <message>
        <source>站地址 %1: 写入 %2 项, 全部读回一致</source>
        <translation>Station %1: %2 settings written, all read back the same</translation>
    </message>
    <message>
        <source>载入配置: </source>
        <translation>Load config: </translation>
    </message>
</context>
<context>
    <name>Decoding</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>不可用网关路径</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备响应失败</source>
        <translation>gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>异常响应: 功能码 %1, 异常码 %2 (%3)</source>
        <translation>Exception reply: function %1, exception code %2 (%3)</translation>
    </message>
    <message>
        <source>复位成功</source>
        <translation>Reset done</translation>
    </message>
</context>
<context>
    <name>DetectController</name>
    <message>
        <source>COM-%1, 波特率 = %2</source>
        <translation>COM-%1, baud = %2</translation>
    </message>
    <message>
        <source>开始检测: </source>
        <translation>Trying: </translation>
    </message>
    <message>
        <source>完成检测: </source>
        <translation>Tried: </translation>
    </message>
    <message>
        <source>, 通讯正常</source>
        <translation>, communication OK</translation>
    </message>
    <message>
        <source>, 通讯超时</source>
        <translation>, time-out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Search done!</translation>
    </message>
</context>
<context>
    <name>Fields</name>
    <message>
        <source>不支持</source>
        <translation>n/a</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>On</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>大于1K</source>
        <translation>&gt;1K</translation>
    </message>
    <message>
        <source>大于10K</source>
        <translation>&gt;10K</translation>
    </message>
    <message>
        <source>NTC负温系数</source>
        <translation>NTC</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>本帮助</source>
        <translation>This help</translation>
    </message>
    <message>
        <source>停止扫描</source>
        <translation>Stop the scan</translation>
    </message>
    <message>
        <source>在虚拟串口上运行模拟的TAVRIN模块 (最小的空闲串口号)</source>
        <translation>Run a simulated TAVRIN module on a virtual port (the lowest free number)</translation>
    </message>
    <message>
        <source>串口号 N (列表中的 COMN) 为设备 PATH，例如 1=/dev/ttyUSB0；启动时选中它</source>
        <translation>Make port number N (COMN in the list) the device PATH, e.g. 1=/dev/ttyUSB0; it is chosen at start</translation>
    </message>
    <message>
        <source>窗口打开后开始自动查找</source>
        <translation>Start the automatic search once the window is up</translation>
    </message>
    <message>
        <source>窗口打开后按 &quot;打开&quot;</source>
        <translation>Press &quot;Open&quot; once the window is up</translation>
    </message>
    <message>
        <source>连续读取，每 MS 毫秒一轮 (至少 1000)</source>
        <translation>Read continuously, a round every MS milliseconds (at least 1000)</translation>
    </message>
    <message>
        <source>每一轮记录到 CSV 文件 FILE，接在已有的行后</source>
        <translation>Log every round to the CSV file FILE, after the rows it holds</translation>
    </message>
    <message>
        <source>显示曲线窗口</source>
        <translation>Show the trend window</translation>
    </message>
    <message>
        <source>窗口的语言</source>
        <translation>The window&apos;s language</translation>
    </message>
    <message>
        <source>列出这些选项</source>
        <translation>List these options</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>窗口选项</source>
        <translation>Window options</translation>
    </message>
    <message>
        <source>[选项]</source>
        <translation>[options]</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>演示: 一条线上 N 个模块，站地址 1 到 N</source>
        <translation>The demo with N modules on its line, stations 1 to N</translation>
    </message>
    <message>
        <source>演示: 生产台，N 个出厂状态的模块依次在站地址 1 (9600 8N1)</source>
        <translation>The demo as a bench: N factory-fresh modules in turn at station 1 (9600 8N1)</translation>
    </message>
    <message>
        <source>显示批量调试窗口 (&quot;批量&quot;)，方案文件为 PROFILE</source>
        <translation>Show the commissioning window (&quot;Batch&quot;) with the profile PROFILE</translation>
    </message>
    <message>
        <source>批量调试的报告文件 (HTML 和 PDF 在它旁边)</source>
        <translation>The commissioning report file (the HTML and PDF beside it)</translation>
    </message>
    <message>
        <source>自动查找串口和波特率；串口须关闭</source>
        <translation>Find the port and baud rate automatically; the port must be closed</translation>
    </message>
    <message>
        <source>扫描总线: 依次读取站地址 1 到 247 的硬件ID；串口须打开，再按一次停止</source>
        <translation>Scan the bus: read the hardware ID of stations 1 to 247 in turn; the port must be open, press again to stop</translation>
    </message>
    <message>
        <source>总线视图: 总线上每个模块的配置和实时读数 (扫描找到的模块自动列入)</source>
        <translation>Bus view: every module&apos;s configuration and live readings (the modules a scan finds are listed)</translation>
    </message>
    <message>
        <source>批量调试: 按方案逐个设置并检查模块，写出报告</source>
        <translation>Batch commissioning: set up and check module after module by a profile, and write a report</translation>
    </message>
    <message>
        <source>把当前站地址的模块的全部配置存为文件</source>
        <translation>Save the whole configuration of the module at the current station to a file</translation>
    </message>
    <message>
        <source>先列出将改变的设置，确认后只写入不同的，逐项读回</source>
        <translation>Lists the settings that would change first; once confirmed, writes only those and reads each back</translation>
    </message>
    <message>
        <source>每一行前加上时间，精确到毫秒</source>
        <translation>Begin every line with its time, to the millisecond</translation>
    </message>
    <message>
        <source>暂停期间的行先保留，继续时一并显示，并说明保留了多少行</source>
        <translation>Lines that come while paused are held and shown when it goes on, with a count of how many were held</translation>
    </message>
    <message>
        <source>把监视窗的全部内容存为文本文件</source>
        <translation>Save the whole monitor to a text file</translation>
    </message>
    <message>
        <source>同 &quot;CLR&quot;</source>
        <translation>As &quot;CLR&quot;</translation>
    </message>
    <message>
        <source>扫描、总线视图和配置文件的帧标有 [扫描] [总线] [配置]；勾选后不再显示它们</source>
        <translation>The frames of scans, the bus view and configuration files are marked [Scan] [Bus] [Config]; ticked, they are no longer shown</translation>
    </message>
    <message>
        <source>窗口下方有同样的按钮</source>
        <translation>the same buttons are at the bottom of the window</translation>
    </message>
    <message>
        <source>监视窗</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>右键菜单</source>
        <translation>its right-click menu</translation>
    </message>
    <message>
        <source>打开工作区文件 FILE (&quot;打开工作区&quot;)；其中的串口不存在时说明，什么也不打开</source>
        <translation>open the workspace file FILE (&quot;Open workspace&quot;); a port it names that is missing is said, and nothing is opened</translation>
    </message>
</context>
<context>
    <name>Items</name>
    <message>
        <source>PC端不支持43000</source>
        <translation>the PC side does not support 43000</translation>
    </message>
</context>
<context>
    <name>Line</name>
    <message>
        <source>串口 %1 拒绝访问，可能正被其他程序占用。</source>
        <translation>Access to serial port %1 was denied; another program may be using it.</translation>
    </message>
    <message>
        <source>找到串口设备 %1，但当前用户没有访问权限：请把用户加入 %2 组（例如 %3），然后重新登录。</source>
        <translation>Found the serial devices %1, but this user may not open them: add the user to the %2 group (for example %3), then log in again.</translation>
    </message>
</context>
<context>
    <name>LineOptionsDialog</name>
    <message>
        <source>线路选项 - %1</source>
        <translation>Line options - %1</translation>
    </message>
    <message>
        <source>回显抑制</source>
        <translation>Echo suppression</translation>
    </message>
    <message>
        <source>两线制适配器收到自己发出的帧时, 在应答之前将其去掉</source>
        <translation>A two-wire adapter hears the frames it sends: drop each one before its reply</translation>
    </message>
    <message>
        <source>不控制</source>
        <translation>Not controlled</translation>
    </message>
    <message>
        <source>发送时为高</source>
        <translation>High while sending</translation>
    </message>
    <message>
        <source>发送时为低</source>
        <translation>Low while sending</translation>
    </message>
    <message>
        <source>无自动收发切换的 RS-485 适配器: 发送时切换 RTS (驱动支持时由驱动切换)</source>
        <translation>RS-485 adapter without automatic direction control: RTS is switched while sending (by the driver where it can)</translation>
    </message>
    <message>
        <source>最后一个字节发出后 RTS 保持的时间</source>
        <translation>How long RTS is held after the last byte</translation>
    </message>
    <message>
        <source>RTS方向控制</source>
        <translation>RTS direction control</translation>
    </message>
    <message>
        <source>RTS延时</source>
        <translation>RTS delay</translation>
    </message>
    <message>
        <source>打开串口时生效</source>
        <translation>Takes effect when the port is opened</translation>
    </message>
</context>
<context>
    <name>LiveScheduler</name>
    <message>
        <source>扫描: 站地址 %1 异常响应, 异常码 %2</source>
        <translation>Scan: station %1 exception reply, exception code %2</translation>
    </message>
    <message>
        <source>扫描: 站地址 %1 的应答无法识别: %2</source>
        <translation>Scan: station %1 answered with something unrecognised: %2</translation>
    </message>
    <message>
        <source>扫描: 站地址 %1 应答, 硬件ID %2</source>
        <translation>Scan: station %1 answered, hardware ID %2</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>扫描: 站地址 %1 至 %2 (Esc 或 F6 停止)</source>
        <translation>Scan: stations %1 to %2 (Esc or F6 stops it)</translation>
    </message>
    <message>
        <source>扫描: 在站地址 %1 停止, 找到 %2 个模块</source>
        <translation>Scan: stopped at station %1, %2 module(s) found</translation>
    </message>
    <message>
        <source>扫描: 结束, 找到 %1 个模块</source>
        <translation>Scan: done, %1 module(s) found</translation>
    </message>
</context>
<context>
    <name>LoadConfigDialog</name>
    <message>
        <source>载入配置</source>
        <translation>Load config</translation>
    </message>
    <message>
        <source>%1 写入站地址 %2 时将改变:</source>
        <translation>Writing %1 to station %2 changes:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>模块的值</source>
        <translation>Module&apos;s value</translation>
    </message>
    <message>
        <source>文件的值</source>
        <translation>File&apos;s value</translation>
    </message>
    <message>
        <source>站地址 %1 的配置与 %2 相同, 无需写入</source>
        <translation>Station %1 already holds the configuration of %2: nothing to write</translation>
    </message>
    <message>
        <source>同时写入通信参数 (站地址、波特率、校验位、停止位; 最后写入, 模块重启后生效)</source>
        <translation>Also write the line settings (station, rate, parity, stop bits; last, in effect at the module&apos;s restart)</translation>
    </message>
    <message>
        <source>文件中的值有误, 不写入任何设置:</source>
        <translation>The file holds bad values; nothing is written:</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>模拟的TAVRIN模块 (9600, 8N1, 站地址 1)</source>
        <translation>simulated TAVRIN module (9600, 8N1, station 1)</translation>
    </message>
    <message>
        <source>模拟的生产台: %1 个TAVRIN模块依次 (9600, 8N1, 站地址 1)</source>
        <translation>simulated bench: %1 TAVRIN modules in turn (9600, 8N1, station 1)</translation>
    </message>
    <message>
        <source>模拟的TAVRIN总线: %1 个模块 (9600, 8N1, 站地址 1-%1)</source>
        <translation>simulated TAVRIN bus: %1 modules (9600, 8N1, stations 1-%1)</translation>
    </message>
</context>
<context>
    <name>MainLayout</name>
    <message>
        <source>TAVRIN 调试软件</source>
        <translation>TAVRIN Set-up Tool</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation>1.5 stop bits are not supported</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>请先选择通道</source>
        <translation>Choose a channel first</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址</source>
        <translation>Station address of the module to set up</translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation>Sent within 2 s of the module&apos;s power-up, it resets baud rate, parity, stop bits and station address to 9600, 8 N 1, 1</translation>
    </message>
    <message>
        <source>浮点</source>
        <translation>Flt</translation>
    </message>
    <message>
        <source>浮点数</source>
        <translation>Float</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Random hardware number</translation>
    </message>
    <message>
        <source>PC端不支持43000</source>
        <translation>The PC side does not support 43000</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC side does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>不可设置为0</source>
        <translation>Cannot be set to 0</translation>
    </message>
    <message>
        <source>不需要温度转换的此值可不设置</source>
        <translation>Need not be set where no temperature is converted</translation>
    </message>
    <message>
        <source>根据实际需要选择合适量程</source>
        <translation>Choose the range the sensor needs</translation>
    </message>
    <message>
        <source>NTC的B值（3950、3475等）</source>
        <translation>B value of the NTC (3950, 3475, ...)</translation>
    </message>
    <message>
        <source>单位为欧，不可输入小数</source>
        <translation>In ohms, whole numbers only</translation>
    </message>
    <message>
        <source>设置范围为(-100.00~+100.00)</source>
        <translation>Range -100.00 to +100.00</translation>
    </message>
    <message>
        <source>设置值不应当在测量范围内的值</source>
        <translation>Choose a value outside the measuring range</translation>
    </message>
    <message>
        <source>连续读取</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>自动查找串口和波特率 (F5)，请先关闭串口</source>
        <translation>Find the port and rate of a module (F5); close the port first</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>扫描总线上的模块 (F6)，串口须打开；再按一次或 Esc 停止</source>
        <translation>Scan the bus for modules (F6) on the open port; press again or Esc to stop</translation>
    </message>
    <message>
        <source>按键、窗口选项和版本 (F1)</source>
        <translation>Keys, window options and version (F1)</translation>
    </message>
    <message>
        <source>批量</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>总线</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save config</translation>
    </message>
    <message>
        <source>载入配置</source>
        <translation>Load config</translation>
    </message>
    <message>
        <source>总线视图: 总线上每个模块的配置和实时读数 (F7)</source>
        <translation>Bus view: every module&apos;s configuration and live readings on the bus (F7)</translation>
    </message>
    <message>
        <source>批量调试：按方案逐个设置并检查模块，写出报告 (F8)</source>
        <translation>Batch commissioning: set up and check module after module by a profile, and write a report (F8)</translation>
    </message>
    <message>
        <source>把当前站地址的模块的全部配置存为文件 (Ctrl+S)</source>
        <translation>Save the whole configuration of the module at the current station to a file (Ctrl+S)</translation>
    </message>
    <message>
        <source>从文件载入配置: 先列出将改变的设置，确认后写入 (Ctrl+O)</source>
        <translation>Load a configuration from a file: lists what would change, writes once confirmed (Ctrl+O)</translation>
    </message>
</context>
<context>
    <name>MonitorFeed</name>
    <message>
        <source>(暂停期间保留 %1 行)</source>
        <translation>(%1 lines held while paused)</translation>
    </message>
    <message>
        <source> (最早的 %1 行已丢弃)</source>
        <translation> (the oldest %1 dropped)</translation>
    </message>
</context>
<context>
    <name>MonitorMenu</name>
    <message>
        <source>时间戳 (毫秒)</source>
        <translation>Time stamps (ms)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>保存到文件...</source>
        <translation>Save to file...</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>只显示主窗口的帧</source>
        <translation>Main window&apos;s frames only</translation>
    </message>
    <message>
        <source>暂停 (已保留 %1 行)</source>
        <translation>Pause (%1 lines held)</translation>
    </message>
    <message>
        <source>监视窗已暂停: 右键菜单中继续</source>
        <translation>Monitor paused: go on from its right-click menu</translation>
    </message>
    <message>
        <source>无法保存监视窗
%1</source>
        <translation>Cannot save the monitor
%1</translation>
    </message>
</context>
<context>
    <name>Platform</name>
    <message>
        <source>TAVRIN 调试软件</source>
        <translation>TAVRIN Set-up Tool</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>不是普通文件（FIFO、设备或文件夹），不读取</source>
        <translation>not a regular file (a FIFO, a device or a folder); not read</translation>
    </message>
    <message>
        <source>大于 %1，不读取</source>
        <translation>larger than %1; not read</translation>
    </message>
</context>
<context>
    <name>RegisterWindow</name>
    <message>
        <source>寄存器表</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>起始地址</source>
        <translation>First address</translation>
    </message>
    <message>
        <source>十进制或 0x 十六进制</source>
        <translation>Decimal or 0x hexadecimal</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>循环刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>写入...</source>
        <translation>Write...</translation>
    </message>
    <message>
        <source>写入选中的寄存器</source>
        <translation>Write the selected register</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw</translation>
    </message>
    <message>
        <source>十进制</source>
        <translation>Decimal</translation>
    </message>
    <message>
        <source>解码值</source>
        <translation>Decoded</translation>
    </message>
    <message>
        <source>写入寄存器</source>
        <translation>Write register</translation>
    </message>
    <message>
        <source>%1
当前值: %2
新值 (十进制或 0x 十六进制):</source>
        <translation>%1
Now: %2
New value (decimal or 0x hexadecimal):</translation>
    </message>
    <message>
        <source>起始地址应为 0 至 65535 (十进制或 0x 十六进制)</source>
        <translation>The first address is 0 to 65535 (decimal or 0x hexadecimal)</translation>
    </message>
    <message>
        <source>读取范围超出 0xFFFF</source>
        <translation>The range ends past 0xFFFF</translation>
    </message>
    <message>
        <source>站号无效</source>
        <translation>No valid station address</translation>
    </message>
    <message>
        <source>已读取 %1 个寄存器</source>
        <translation>%1 registers read</translation>
    </message>
    <message>
        <source>(未知)</source>
        <translation>(unknown)</translation>
    </message>
    <message>
        <source>请先读取并选中一个寄存器</source>
        <translation>Read and select a register first</translation>
    </message>
    <message>
        <source>新值应为 0 至 65535 或 -32768 至 -1 (十进制或 0x 十六进制): %1</source>
        <translation>The new value is 0 to 65535 or -32768 to -1 (decimal or 0x hexadecimal): %1</translation>
    </message>
    <message>
        <source>写入寄存器 %1?
原值: %2
新值: %3</source>
        <translation>Write register %1?
Old value: %2
New value: %3</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>注意: 此寄存器不在模块的寄存器表中</source>
        <translation>Note: this register is not in the module&apos;s register map</translation>
    </message>
    <message>
        <source>注意: 此寄存器为只读</source>
        <translation>Note: this register is read-only</translation>
    </message>
    <message>
        <source>注意: 这是一个双寄存器数值的一半</source>
        <translation>Note: this is one half of a two-register value</translation>
    </message>
    <message>
        <source>已写入, 读回失败: %1</source>
        <translation>Written; reading back failed: %1</translation>
    </message>
    <message>
        <source>已写入 %1, 读回 %2</source>
        <translation>Wrote %1, reads back %2</translation>
    </message>
    <message>
        <source>异常响应: %1</source>
        <translation>Exception: %1</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
</context>
<context>
    <name>Registers</name>
    <message>
        <source>站地址</source>
        <translation>station address</translation>
    </message>
    <message>
        <source>波特率代码</source>
        <translation>baud-rate code</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>module temperature</translation>
    </message>
    <message>
        <source>硬件ID</source>
        <translation>hardware ID</translation>
    </message>
    <message>
        <source>停止位代码</source>
        <translation>stop-bits code</translation>
    </message>
    <message>
        <source>校验位代码</source>
        <translation>parity code</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>restart</translation>
    </message>
    <message>
        <source>温度 (0.1)</source>
        <translation>temperature (tenths)</translation>
    </message>
    <message>
        <source>传感器类型</source>
        <translation>sensor type</translation>
    </message>
    <message>
        <source>通讯参数复位</source>
        <translation>reset of the communication parameters</translation>
    </message>
    <message>
        <source>通道使能</source>
        <translation>channel enable</translation>
    </message>
    <message>
        <source>温度 (0.01)</source>
        <translation>temperature (hundredths)</translation>
    </message>
    <message>
        <source>线损补偿</source>
        <translation>line-loss compensation</translation>
    </message>
    <message>
        <source>错误输出值</source>
        <translation>error output value</translation>
    </message>
    <message>
        <source>NTC B值</source>
        <translation>NTC B value</translation>
    </message>
    <message>
        <source>传感器K值</source>
        <translation>sensor K value</translation>
    </message>
    <message>
        <source>量程</source>
        <translation>measuring range</translation>
    </message>
    <message>
        <source>传感器电阻</source>
        <translation>sensor resistance</translation>
    </message>
    <message>
        <source>传感器电阻 (浮点)</source>
        <translation>sensor resistance (float)</translation>
    </message>
    <message>
        <source>温度 (浮点)</source>
        <translation>temperature (float)</translation>
    </message>
    <message>
        <source>不在列表中</source>
        <translation>not in the list</translation>
    </message>
    <message>
        <source>(错误值)</source>
        <translation>(error value)</translation>
    </message>
    <message>
        <source>(第2字)</source>
        <translation>(2nd word)</translation>
    </message>
</context>
<context>
    <name>RequestCycle</name>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This tool does not support 43000 baud</translation>
    </message>
    <message>
        <source>自动查找功能只能接一个设备</source>
        <translation>Automatic search needs a single device on the line</translation>
    </message>
    <message>
        <source>传感器B值/K值可随便设置</source>
        <translation>Sensor B and K values can be set freely</translation>
    </message>
    <message>
        <source>温度精确到两位小数点</source>
        <translation>Temperatures to two decimal places</translation>
    </message>
    <message>
        <source>无应答: %1 (站地址 %2)</source>
        <translation>No answer: %1 (station %2)</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>曲线 - </source>
        <translation>Trend - </translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>CH1 电阻 (Ω)</source>
        <translation>CH1 R (Ω)</translation>
    </message>
    <message>
        <source>CH2 电阻 (Ω)</source>
        <translation>CH2 R (Ω)</translation>
    </message>
    <message>
        <source>CH1 温度</source>
        <translation>CH1 temperature</translation>
    </message>
    <message>
        <source>CH2 温度</source>
        <translation>CH2 temperature</translation>
    </message>
    <message>
        <source>CH1 电阻</source>
        <translation>CH1 resistance</translation>
    </message>
    <message>
        <source>CH2 电阻</source>
        <translation>CH2 resistance</translation>
    </message>
    <message>
        <source>光标: -</source>
        <translation>Cursor: -</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>%1 错误值</source>
        <translation>%1 error value</translation>
    </message>
    <message>
        <source>错误值</source>
        <translation>error value</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>光标: </source>
        <translation>Cursor: </translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>最小 %1  最大 %2  平均 %3 %4</source>
        <translation>min %1  max %2  mean %3 %4</translation>
    </message>
    <message>
        <source>  (缺 %1 点)</source>
        <translation>  (%1 missing)</translation>
    </message>
    <message>
        <source>曲线_%1.png</source>
        <translation>trend_%1.png</translation>
    </message>
    <message>
        <source>图片未保存: </source>
        <translation>Image not saved: </translation>
    </message>
</context>
<context>
    <name>WindowExchange</name>
    <message>
        <source>异常响应</source>
        <translation>Exception reply</translation>
    </message>
    <message>
        <source>应答不完整</source>
        <translation>Incomplete reply</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>%1, 上次读取 %2</source>
        <translation>%1, last read %2</translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>工作区中的串口 %1 不存在, 未打开工作区</source>
        <translation>The port %1 of the workspace does not exist; the workspace was not opened</translation>
    </message>
    <message>
        <source>工作区中的波特率 %1 不在列表中, 未打开工作区</source>
        <translation>The rate %1 of the workspace is not in the list; the workspace was not opened</translation>
    </message>
    <message>
        <source>工作区中的总线站号列表无效: %1</source>
        <translation>The bus station list of the workspace is not valid: %1</translation>
    </message>
    <message>
        <source>工作区文件不存在: %1</source>
        <translation>The workspace file does not exist: %1</translation>
    </message>
    <message>
        <source>无法打开工作区文件 %1
%2</source>
        <translation>Cannot open the workspace file %1
%2</translation>
    </message>
    <message>
        <source>工作区文件 %1 的格式版本 %2 比本程序支持的 (%3) 新, 未打开</source>
        <translation>The workspace file %1 is of format version %2, newer than this program&apos;s (%3); not opened</translation>
    </message>
    <message>
        <source>工作区文件 %1 无效
%2</source>
        <translation>The workspace file %1 is not valid
%2</translation>
    </message>
</context>
<context>
    <name>bus</name>
    <message>
        <source>站地址列表: &quot;%1&quot; 不是站地址</source>
        <translation>Station list: &quot;%1&quot; is no station</translation>
    </message>
    <message>
        <source>站地址列表: 站地址 %1 超出 %2 到 %3</source>
        <translation>Station list: station %1 is outside %2 to %3</translation>
    </message>
    <message>
        <source>站地址列表为空</source>
        <translation>The station list is empty</translation>
    </message>
    <message>
        <source>站地址列表: 逗号之间缺少站地址</source>
        <translation>Station list: a station is missing between commas</translation>
    </message>
    <message>
        <source>站地址列表: 范围 %1-%2 应从小到大</source>
        <translation>Station list: the range %1-%2 must run upwards</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>硬件ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>模块温度 (℃)</source>
        <translation>Module temp. (℃)</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>CH1 使能</source>
        <translation>CH1 enable</translation>
    </message>
    <message>
        <source>CH1 传感器</source>
        <translation>CH1 sensor</translation>
    </message>
    <message>
        <source>CH1 量程</source>
        <translation>CH1 range</translation>
    </message>
    <message>
        <source>CH1 B值</source>
        <translation>CH1 B value</translation>
    </message>
    <message>
        <source>CH1 线损 (Ω)</source>
        <translation>CH1 line loss (Ω)</translation>
    </message>
    <message>
        <source>CH1 温度 (℃)</source>
        <translation>CH1 temp. (℃)</translation>
    </message>
    <message>
        <source>CH1 阻值 (Ω)</source>
        <translation>CH1 R (Ω)</translation>
    </message>
    <message>
        <source>CH2 使能</source>
        <translation>CH2 enable</translation>
    </message>
    <message>
        <source>CH2 传感器</source>
        <translation>CH2 sensor</translation>
    </message>
    <message>
        <source>CH2 量程</source>
        <translation>CH2 range</translation>
    </message>
    <message>
        <source>CH2 B值</source>
        <translation>CH2 B value</translation>
    </message>
    <message>
        <source>CH2 线损 (Ω)</source>
        <translation>CH2 line loss (Ω)</translation>
    </message>
    <message>
        <source>CH2 温度 (℃)</source>
        <translation>CH2 temp. (℃)</translation>
    </message>
    <message>
        <source>CH2 阻值 (Ω)</source>
        <translation>CH2 R (Ω)</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>读取时间</source>
        <translation>Read at</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>异常 %1</source>
        <translation>exception %1</translation>
    </message>
    <message>
        <source>错误值</source>
        <translation>error value</translation>
    </message>
    <message>
        <source>应答无法识别</source>
        <translation>garbled</translation>
    </message>
</context>
<context>
    <name>commission::Calibration</name>
    <message>
        <source>未开始</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>读 CH%1 线损补偿</source>
        <translation>read the CH%1 line-loss compensation</translation>
    </message>
    <message>
        <source>读 CH%1 电阻 (%2/%3)</source>
        <translation>read the CH%1 resistance (%2/%3)</translation>
    </message>
    <message>
        <source>等待确认</source>
        <translation>waiting for the go-ahead</translation>
    </message>
    <message>
        <source>写 CH%1 试验补偿</source>
        <translation>write a trial CH%1 compensation</translation>
    </message>
    <message>
        <source>写 CH%1 线损补偿</source>
        <translation>write the CH%1 line-loss compensation</translation>
    </message>
    <message>
        <source>读回 CH%1 线损补偿</source>
        <translation>read back the CH%1 line-loss compensation</translation>
    </message>
    <message>
        <source>恢复 CH%1 原来的线损补偿</source>
        <translation>put back the CH%1 compensation found</translation>
    </message>
    <message>
        <source>校准完成</source>
        <translation>calibrated</translation>
    </message>
    <message>
        <source>“%1”的应答为异常 %2 (%3)</source>
        <translation>&quot;%1&quot; answered with exception %2 (%3)</translation>
    </message>
    <message>
        <source>“%1”无应答</source>
        <translation>no answer at &quot;%1&quot;</translation>
    </message>
    <message>
        <source>站地址 %1 应答了“%2”</source>
        <translation>station %1 answered &quot;%2&quot;</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>“%1”的应答缺少寄存器</source>
        <translation>&quot;%1&quot; was answered without its registers</translation>
    </message>
    <message>
        <source>CH%1 线损补偿为 %2</source>
        <translation>CH%1 line-loss compensation is %2</translation>
    </message>
    <message>
        <source>CH%1 的电阻读数无效</source>
        <translation>CH%1 reads no valid resistance</translation>
    </message>
    <message>
        <source>CH%1 的读数不稳定：%2 次读数相差 %3</source>
        <translation>CH%1 does not settle: %2 reads differ by %3</translation>
    </message>
    <message>
        <source>CH%1 读数 %2 (%3 次平均)</source>
        <translation>CH%1 reads %2 (mean of %3)</translation>
    </message>
    <message>
        <source>未写入：用户取消</source>
        <translation>nothing written: cancelled by the user</translation>
    </message>
    <message>
        <source>CH%1 的读数不随试验补偿变化：补偿改变 %2，读数改变 %3</source>
        <translation>CH%1 does not react to the trial compensation: the compensation moved %2, the reading %3</translation>
    </message>
    <message>
        <source>CH%1 所需的线损补偿 %2 超出 -100.00..100.00 Ω</source>
        <translation>CH%1 would need a compensation of %2, outside -100.00..100.00 Ω</translation>
    </message>
    <message>
        <source>CH%1 校准后读数 %2，与参考值 %3 相差超过 %4</source>
        <translation>CH%1 reads %2 after the calibration, further than %4 from the reference %3</translation>
    </message>
    <message>
        <source>CH%1 校准合格：线损补偿 %2，读数 %3</source>
        <translation>CH%1 calibrated: compensation %2, reads %3</translation>
    </message>
    <message>
        <source>写 CH%1 线损补偿 %2</source>
        <translation>write the CH%1 line-loss compensation %2</translation>
    </message>
    <message>
        <source>CH%1 线损补偿写入 %2，读回 %3</source>
        <translation>CH%1 compensation: wrote %2, reads %3</translation>
    </message>
    <message>
        <source>；原来的线损补偿 %1 未能恢复 (%2)</source>
        <translation>; the compensation found, %1, could not be put back (%2)</translation>
    </message>
    <message>
        <source>；线损补偿已恢复为 %1</source>
        <translation>; the compensation put back to %1 as found</translation>
    </message>
</context>
<context>
    <name>commission::CommissionRun</name>
    <message>
        <source>异常 %1 (%2)</source>
        <translation>exception %1 (%2)</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>读 %1</source>
        <translation>read %1</translation>
    </message>
    <message>
        <source>校准 CH%1：%2</source>
        <translation>calibrate CH%1: %2</translation>
    </message>
    <message>
        <source>校准 CH%1</source>
        <translation>calibrate CH%1</translation>
    </message>
    <message>
        <source>写 %1 %2</source>
        <translation>write %1 %2</translation>
    </message>
    <message>
        <source>读回 %1</source>
        <translation>read back %1</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>restart</translation>
    </message>
    <message>
        <source>等待重启</source>
        <translation>wait for the restart</translation>
    </message>
    <message>
        <source>在站地址 %1、%2 检查</source>
        <translation>check at station %1, %2</translation>
    </message>
    <message>
        <source>读温度</source>
        <translation>read the temperatures</translation>
    </message>
    <message>
        <source>读电阻</source>
        <translation>read the resistances</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>等待模块</source>
        <translation>waiting for a module</translation>
    </message>
    <message>
        <source>等待站地址 %1 的模块</source>
        <translation>waiting for a module at station %1</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>等待 ID %1 离开线路</source>
        <translation>waiting for ID %1 to leave the line</translation>
    </message>
    <message>
        <source>读硬件ID</source>
        <translation>the ID read</translation>
    </message>
    <message>
        <source>站地址 %1 的读硬件ID</source>
        <translation>the ID read at station %1</translation>
    </message>
    <message>
        <source>%1的应答为%2：未写入任何设置</source>
        <translation>%1 was answered with %2: nothing written</translation>
    </message>
    <message>
        <source>站地址 %1 应答了%2：未写入任何设置</source>
        <translation>station %1 answered %2: nothing written</translation>
    </message>
    <message>
        <source>%1的应答缺少寄存器：未写入任何设置</source>
        <translation>%1 was answered without its register: nothing written</translation>
    </message>
    <message>
        <source>站地址 %1 的硬件ID为 %2，不是模块的ID：未写入任何设置</source>
        <translation>station %1 has the hardware ID %2, which no module has: nothing written</translation>
    </message>
    <message>
        <source>ID %1 已在本报告中：等待另一个模块</source>
        <translation>ID %1 is already in this report: waiting for another module</translation>
    </message>
    <message>
        <source>“%1”无应答</source>
        <translation>no answer at &quot;%1&quot;</translation>
    </message>
    <message>
        <source>“%1”的应答为%2</source>
        <translation>&quot;%1&quot; answered with %2</translation>
    </message>
    <message>
        <source>站地址 %1 应答了“%2”</source>
        <translation>station %1 answered &quot;%2&quot;</translation>
    </message>
    <message>
        <source>“%1”的应答缺少寄存器</source>
        <translation>&quot;%1&quot; was answered without its registers</translation>
    </message>
    <message>
        <source>%1：写入 %2，读回 %3；未重启</source>
        <translation>%1: wrote %2, reads %3; not restarted</translation>
    </message>
    <message>
        <source>站地址 %1 应答的ID为 %2，而不是 %3</source>
        <translation>station %1 answers with ID %2, not %3</translation>
    </message>
    <message>
        <source>CH%1 超出允许误差</source>
        <translation>CH%1 outside the tolerance</translation>
    </message>
    <message>
        <source>CH%1 读数为%2</source>
        <translation>CH%1 reads %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>nothing</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>中止于“%1”（ID %2），该模块无结果</source>
        <translation>cancelled at &quot;%1&quot; of ID %2, which has no result</translation>
    </message>
    <message>
        <source>站地址计划已用完：ID %1（站地址 %2）保持原样</source>
        <translation>the address plan is used up: ID %1 at station %2 is left as it is</translation>
    </message>
</context>
<context>
    <name>config</name>
    <message>
        <source>模块中的值不在设置范围内, 保留不写</source>
        <translation>kept: a value that cannot be set</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>TAVRIN 电阻传感器变送器 调试软件</source>
        <translation>TAVRIN Resistance Sensor Transmitter Set-up Tool</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法打开记录文件
%1</source>
        <translation>Cannot open the log file
%1</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop log</translation>
    </message>
    <message>
        <source>记录文件写入失败，记录已停止
%1</source>
        <translation>Writing the log file failed; logging has stopped
%1</translation>
    </message>
    <message>
        <source>串口已断开: %1</source>
        <translation>Port disconnected: %1</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>Device not present</translation>
    </message>
    <message>
        <source>上次的串口 %1 不在列表中</source>
        <translation>The last port, %1, is not in the list</translation>
    </message>
    <message>
        <source>上次的串口 (第 %1 项) 不在列表中</source>
        <translation>The last port (entry %1) is not in the list</translation>
    </message>
    <message>
        <source>没有可打开的串口</source>
        <translation>No port to open</translation>
    </message>
    <message>
        <source>请先选择串口</source>
        <translation>Choose a port first</translation>
    </message>
    <message>
        <source>%1 的设备不存在: %2</source>
        <translation>%1: device not present: %2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在连接 %1</source>
        <translation>Connecting to %1</translation>
    </message>
    <message>
        <source>连接已取消: %1</source>
        <translation>Connection cancelled: %1</translation>
    </message>
    <message>
        <source>导出到文件</source>
        <translation>Export to file</translation>
    </message>
    <message>
        <source>扫描: 找到的模块已列入总线视图 (按“总线”打开)</source>
        <translation>Scan: the modules found are listed in the bus view (press &quot;Bus&quot;)</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save config</translation>
    </message>
    <message>
        <source>载入配置</source>
        <translation>Load config</translation>
    </message>
    <message>
        <source>配置文件 (*.json)</source>
        <translation>Configuration files (*.json)</translation>
    </message>
    <message>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Configuration files (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>保存监视窗</source>
        <translation>Save monitor</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>[扫描]</source>
        <translation>[Scan]</translation>
    </message>
    <message>
        <source>[总线]</source>
        <translation>[Bus]</translation>
    </message>
    <message>
        <source>[配置]</source>
        <translation>[Config]</translation>
    </message>
    <message>
        <source>[其他]</source>
        <translation>[Other]</translation>
    </message>
    <message>
        <source>无完整应答: </source>
        <translation>No whole reply: </translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>寄存器表</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>线路选项</source>
        <translation>Line options</translation>
    </message>
    <message>
        <source>保存工作区</source>
        <translation>Save workspace</translation>
    </message>
    <message>
        <source>打开工作区</source>
        <translation>Open workspace</translation>
    </message>
    <message>
        <source>线路选项在下次打开串口时生效</source>
        <translation>The line options take effect when the port is next opened</translation>
    </message>
    <message>
        <source>线路回显发送的帧 (两线制适配器): 请在右键菜单的“线路选项”中选择“回显抑制”</source>
        <translation>The line echoes the frames sent (a two-wire adapter): choose &quot;Echo suppression&quot; under &quot;Line options&quot; in the context menu</translation>
    </message>
    <message>
        <source>线路故障: 收到的回显与发送的帧不同</source>
        <translation>Line fault: the echo received differs from the frame sent</translation>
    </message>
    <message>
        <source>工作区文件 (*.json)</source>
        <translation>Workspace files (*.json)</translation>
    </message>
    <message>
        <source>工作区未保存
%1: %2</source>
        <translation>Workspace not saved
%1: %2</translation>
    </message>
    <message>
        <source>工作区文件 (*.json);;所有文件 (*)</source>
        <translation>Workspace files (*.json);;All files (*)</translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>TAVRIN 温度/电阻变送模块调试软件 MORVELD</source>
        <translation>TAVRIN Temperature/Resistance Transmitter Set-up Tool MORVELD</translation>
    </message>
</context>
</TS>
