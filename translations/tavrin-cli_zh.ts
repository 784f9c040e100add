<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>cli</name>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>--port needs COMn, a number or a device path</source>
        <translation>--port 需要 COMn、端口号或设备路径</translation>
    </message>
    <message>
        <source>--baud: not a rate: %1 (the serial layer takes %2)</source>
        <translation>--baud: %1 不是波特率 (串口层支持 %2)</translation>
    </message>
    <message>
        <source>--parity: none, odd or even, not %1</source>
        <translation>--parity: 应为 none、odd 或 even, 而不是 %1</translation>
    </message>
    <message>
        <source>--stop: 1 or 2, not %1</source>
        <translation>--stop: 应为 1 或 2, 而不是 %1</translation>
    </message>
    <message>
        <source>--station: 0 to 255, or a list like 1-10,20, not %1</source>
        <translation>--station: 应为 0 到 255, 或 1-10,20 这样的列表, 而不是 %1</translation>
    </message>
    <message>
        <source>--timeout: milliseconds, 1 to 600000, not %1</source>
        <translation>--timeout: 应为 1 到 600000 毫秒, 而不是 %1</translation>
    </message>
    <message>
        <source>--retries: 0 to 100, not %1</source>
        <translation>--retries: 应为 0 到 100, 而不是 %1</translation>
    </message>
    <message>
        <source>--channel: 1 or 2, not %1</source>
        <translation>--channel: 应为 1 或 2, 而不是 %1</translation>
    </message>
    <message>
        <source>--format: tenths, hundredths, float or whole, not %1</source>
        <translation>--format: 应为 tenths、hundredths、float 或 whole, 而不是 %1</translation>
    </message>
    <message>
        <source>--interval: milliseconds, 1 to 86400000, not %1</source>
        <translation>--interval: 应为 1 到 86400000 毫秒, 而不是 %1</translation>
    </message>
    <message>
        <source>--count: a positive number, not %1</source>
        <translation>--count: 应为正整数, 而不是 %1</translation>
    </message>
    <message>
        <source>--csv needs a file name</source>
        <translation>--csv 需要文件名</translation>
    </message>
    <message>
        <source>%1 needs a file name</source>
        <translation>%1 需要文件名</translation>
    </message>
    <message>
        <source>--rts: up, down or off, not %1</source>
        <translation>--rts: 应为 up、down 或 off, 而不是 %1</translation>
    </message>
    <message>
        <source>--rts-delay: milliseconds, 0 to %1, not %2</source>
        <translation>--rts-delay: 应为 0 到 %1 毫秒, 而不是 %2</translation>
    </message>
    <message>
        <source>--pdf needs a file name</source>
        <translation>--pdf 需要文件名</translation>
    </message>
    <message>
        <source>%1: a resistance in ohm above 0, not %2</source>
        <translation>%1: 应为大于 0 的电阻值 (欧姆), 而不是 %2</translation>
    </message>
    <message>
        <source>--ports: N or N-M within 1-100, not %1</source>
        <translation>--ports: 应为 1-100 之内的 N 或 N-M, 而不是 %1</translation>
    </message>
    <message>
        <source>--rates: not a rate: %1 (the serial layer takes %2)</source>
        <translation>--rates: %1 不是波特率 (串口层支持 %2)</translation>
    </message>
    <message>
        <source>--rates: comma-separated rates, not %1</source>
        <translation>--rates: 应为逗号分隔的波特率, 而不是 %1</translation>
    </message>
    <message>
        <source>--demo-modules: 1 to %1, not %2</source>
        <translation>--demo-modules: 应为 1 到 %1, 而不是 %2</translation>
    </message>
    <message>
        <source>--demo-bench: 1 to 1000, not %1</source>
        <translation>--demo-bench: 应为 1 到 1000, 而不是 %1</translation>
    </message>
    <message>
        <source>--lang: en or zh, not %1</source>
        <translation>--lang: 应为 en 或 zh, 而不是 %1</translation>
    </message>
    <message>
        <source>%1: four hexadecimal digits, not %2</source>
        <translation>%1: 应为四位十六进制数, 而不是 %2</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>未知命令 %1</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>未给出命令</translation>
    </message>
    <message>
        <source>--demo-modules and --demo-bench exclude each other</source>
        <translation>--demo-modules 与 --demo-bench 不能同时使用</translation>
    </message>
    <message>
        <source>%1 takes %2 argument(s), not %3</source>
        <translation>%1 需要 %2 个参数, 而不是 %3 个</translation>
    </message>
    <message>
        <source>--station: a list is for read, dump, watch and apply, not %1</source>
        <translation>--station: 站地址列表只用于 read、dump、watch 和 apply, 不能用于 %1</translation>
    </message>
    <message>
        <source>dump: --station or --stations, not both</source>
        <translation>dump: --station 与 --stations 只能用其一</translation>
    </message>
    <message>
        <source>calibrate needs --channel 1|2 and --reference OHMS</source>
        <translation>calibrate 需要 --channel 1|2 和 --reference 欧姆值</translation>
    </message>
    <message>
        <source>commission needs --report FILE.csv</source>
        <translation>commission 需要 --report 文件.csv</translation>
    </message>
    <message>
        <source>read: unknown item %1 (one of %2)</source>
        <translation>read: 未知项目 %1 (可用: %2)</translation>
    </message>
    <message>
        <source>write: unknown item %1 (one of %2)</source>
        <translation>write: 未知项目 %1 (可用: %2)</translation>
    </message>
    <message>
        <source>regs: read ADDR [COUNT] or write ADDR VALUE...</source>
        <translation>regs: 应为 read 地址 [数量] 或 write 地址 值...</translation>
    </message>
    <message>
        <source>regs %1: an address 0 to 65535, decimal or 0x hex, not %2</source>
        <translation>regs %1: 地址应为 0 到 65535, 十进制或 0x 十六进制, 而不是 %2</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>无</translation>
    </message>
    <message>
        <source>regs read takes ADDR and COUNT, not more</source>
        <translation>regs read 只带地址和数量两个参数</translation>
    </message>
    <message>
        <source>regs read: COUNT 1 to %1, not %2</source>
        <translation>regs read: 数量应为 1 到 %1, 而不是 %2</translation>
    </message>
    <message>
        <source>regs read: the range ends past 0xFFFF</source>
        <translation>regs read: 范围超出 0xFFFF</translation>
    </message>
    <message>
        <source>regs write: ADDR and at least one VALUE</source>
        <translation>regs write: 需要地址和至少一个值</translation>
    </message>
    <message>
        <source>regs write: at most %1 values in one write</source>
        <translation>regs write: 一次最多写 %1 个值</translation>
    </message>
    <message>
        <source>regs write: the range ends past 0xFFFF</source>
        <translation>regs write: 范围超出 0xFFFF</translation>
    </message>
    <message>
        <source>regs write: a value 0 to 65535 (or -32768 to -1), decimal or 0x hex, not %1</source>
        <translation>regs write: 值应为 0 到 65535 (或 -32768 到 -1), 十进制或 0x 十六进制, 而不是 %1</translation>
    </message>
    <message>
        <source>usage: tavrin-cli [options] COMMAND [args]

Commands:
  ports                      the port numbers and their devices
  detect                     find the port and rate a module answers at
                             (--ports N-M, --rates R,R,...; exit 2 when none answers)
  scan                       the hardware ID of every station that answers
                             (--stations 1-247 or a list like 1-10,20; each station waited
                             for at the line&apos;s pace unless --timeout; --json; exit 2 when
                             none answers)
  read ITEM                  read a value; a per-channel item without --channel reads both
  write ITEM VALUE           write a value (per-channel items need --channel)
  restart                    restart the module
  reset-comm                 reset the line to 9600 8N1, station 1 (within 2 s of power-up)
  dump                       every setting of the module and both channels (--json);
                             with a list of stations a block each, --json a bus file
  apply FILE.json            write the settings of a dump file that the module does not
                             hold and read each back (--all writes every one; --with-comm
                             also address, baud, parity, stop-bits); a bus file gives each
                             station its own element
  watch                      temperatures and resistances of both channels
                             (--interval MS, --count N, --csv FILE; Ctrl-C ends it)
  commission PROFILE.json    set up module after module from a profile and check each:
                             --report FILE.csv (continued when it exists), --html FILE
                             (default: the report&apos;s name with .html), --batch NAME,
                             --count N to end after N modules; Ctrl-C ends it, the
                             report complete; --port and the time-out as elsewhere
                             (300 ms unless given), the line settings from the profile;
                             --pdf FILE the certificate (default: beside the report),
                             --operator NAME (else the profile&apos;s)
  calibrate                  lead-resistance calibration of --channel N against a known
                             --reference OHMS on its input: the compensation learnt,
                             written and the reading checked (--tolerance OHMS, 0.05);
                             exit 5 when it fails, the compensation put back as found
  regs read ADDR [COUNT]     registers by address (decimal or 0x hex; function 03), each
                             with its name, raw value and meaning where the map knows it
  regs write ADDR VALUE...   one value (function 06) or several (16), then read back;
                             a register the map does not allow needs --force
</source>
        <translation>用法: tavrin-cli [选项] 命令 [参数]

命令:
  ports                      端口号及其设备
  detect                     查找模块应答的端口和波特率
                             (--ports N-M, --rates R,R,...; 无模块应答时退出码 2)
  scan                       每个应答站的硬件ID
                             (--stations 1-247 或 1-10,20 这样的列表; 未给 --timeout 时
                             按线路速度等待每个站; --json; 无站应答时退出码 2)
  read ITEM                  读一个值; 分通道的项目不带 --channel 时读两个通道
  write ITEM VALUE           写一个值 (分通道的项目需要 --channel)
  restart                    重启模块
  reset-comm                 把通信恢复为 9600 8N1、站地址 1 (上电 2 秒之内)
  dump                       模块和两个通道的全部设置 (--json);
                             给出站地址列表时每站一段, --json 时为总线文件
  apply FILE.json            写入 dump 文件中与模块不同的设置并逐项读回
                             (--all 全部写入; --with-comm 也写站地址、波特率、校验、
                             停止位); 总线文件给每个站写它自己的元素
  watch                      两个通道的温度和阻值
                             (--interval 毫秒, --count N, --csv 文件; Ctrl-C 结束)
  commission PROFILE.json    按方案文件逐个调试模块并检查:
                             --report 文件.csv (已有时接着写), --html 文件
                             (默认: 报告名改为 .html), --batch 批次名,
                             --count N 调试 N 个模块后结束; Ctrl-C 结束, 报告完整;
                             --port 和超时同其他命令 (未给时 300 毫秒),
                             通信参数取自方案文件; --pdf 文件 为证书 (默认: 报告旁),
                             --operator 姓名 (否则取方案文件中的)
  calibrate                  用输入端已知的 --reference 欧姆值校准 --channel N 的线损:
                             测得补偿, 写入并检查读数 (--tolerance 欧姆值, 0.05);
                             失败时退出码 5, 补偿恢复原值
  regs read ADDR [COUNT]     按地址读寄存器 (十进制或 0x 十六进制; 功能码 03), 每个
                             带名称、原始值, 以及寄存器表已知时的含义
  regs write ADDR VALUE...   写一个值 (功能码 06) 或多个 (16), 然后读回;
                             寄存器表不允许写的寄存器需要 --force
</translation>
    </message>
    <message>
        <source>Items that read takes:  %1
Items that write takes: %2
List values are given by their text in either language (PT100, 9600, EVEN, 使能 or On) or index.
</source>
        <translation>read 可读的项目:  %1
write 可写的项目: %2
列表值可用任一语言的文字 (PT100, 9600, EVEN, 使能 或 On) 或序号给出。
</translation>
    </message>
    <message>
        <source>Options:
  -p, --port COMn|N|PATH|URL the port (default: the demo module, else COM1); a URL is
                             tcp://HOST:PORT (RTU over TCP) or modbus-tcp://HOST:PORT,
                             ?baud=RATE after it for a serial line behind the server
      --port N=PATH|URL      give port number N to a device or a network address
  -b, --baud RATE            line rate (9600); on a URL it keeps that rate&apos;s silences
  -P, --parity none|odd|even (none)
  -s, --stop 1|2             stop bits (1)
  -a, --station N|LIST       the module&apos;s station address, 0 to 255 (1); for read,
                             dump, watch and apply a list of stations 1 to 247
                             like 1-10,20: each in turn (dump also takes --stations)
  -o, --timeout MS           silence that gives up on a reply (1000; detect: 100;
                             scan: the line&apos;s pace; dump --stations: 100)
      --retries N            further tries after no answer (0)
  -c, --channel 1|2          the channel of a per-channel item
      --format F             temperatures: tenths, hundredths or float;
                             resistances: whole or float
  -j, --json                 read, dump, detect, scan, regs: JSON output
      --restart-guard XXXX   the restart write&apos;s data word (%1)
      --reset-guard XXXX     the reset write&apos;s data word (%2)
      --force                regs write: also registers the map does not know or allow
      --echo                 a two-wire line that echoes: drop each frame sent when it
                             comes back ahead of the reply
      --rts up|down          steer RTS for a two-wire adapter: at this level while sending
                             (the driver&apos;s RS-485 mode where it has one)
      --rts-delay MS         RTS held that long after the last byte (0)
  -v, --verbose              every frame in hex on stderr, with a timestamp
      --demo                 talk to a simulated module on a virtual port
      --demo-modules N       the demo with N modules, stations 1 to N
      --demo-bench N         the demo as a bench: N factory-fresh modules in turn
                             at station 1, 9600 8N1; one set up and restarted
                             leaves 3 s later, the next comes a second after
      --demo-live            the demo&apos;s readings wander slowly (CH1 PT100 near
                             25.00, CH2 NTC near 21.5)
      --lang en|zh           list values and messages in English or Chinese
                             (default: Chinese for a zh locale, else English)
  -h, --help                 this text
  -V, --version              the program&apos;s version
Short options take their value in the next word or joined (-a 5, -a5); flags combine (-vj).
</source>
        <translation>选项:
  -p, --port COMn|N|PATH|URL 端口 (默认: 演示模块, 否则 COM1); URL 为
                             tcp://主机:端口 (TCP 上的 RTU) 或 modbus-tcp://主机:端口,
                             后接 ?baud=波特率 表示服务器后面的串行线路
      --port N=PATH|URL      把端口号 N 给一个设备或网络地址
  -b, --baud RATE            波特率 (9600); 用于 URL 时保持该波特率的帧间静默
  -P, --parity none|odd|even 校验 (none)
  -s, --stop 1|2             停止位 (1)
  -a, --station N|LIST       模块的站地址, 0 到 255 (1); read、dump、watch 和 apply
                             可用 1 到 247 的站地址列表, 如 1-10,20: 逐个进行
                             (dump 也接受 --stations)
  -o, --timeout MS           等待应答的静默时间 (1000; detect: 100;
                             scan: 按线路速度; dump --stations: 100)
      --retries N            无应答后再试的次数 (0)
  -c, --channel 1|2          分通道项目的通道
      --format F             温度: tenths、hundredths 或 float;
                             电阻: whole 或 float
  -j, --json                 read、dump、detect、scan、regs: 以 JSON 输出
      --restart-guard XXXX   重启写入的数据字 (%1)
      --reset-guard XXXX     复位写入的数据字 (%2)
      --force                regs write: 也写寄存器表不认识或不允许的寄存器
      --echo                 有回显的两线线路: 发出的帧先于应答回来时丢弃
      --rts up|down          为两线适配器控制 RTS: 发送时置于此电平
                             (驱动有 RS-485 模式时用它)
      --rts-delay MS         最后一个字节后 RTS 再保持的时间 (0)
  -v, --verbose              每帧以十六进制带时间戳输出到 stderr
      --demo                 与虚拟端口上的模拟模块通信
      --demo-modules N       有 N 个模块的演示, 站地址 1 到 N
      --demo-bench N         演示调试台: N 个出厂状态的模块依次在站地址 1、9600 8N1;
                             调试并重启后 3 秒离开, 再过一秒来下一个
      --demo-live            演示的读数缓慢变化 (CH1 PT100 约
                             25.00, CH2 NTC 约 21.5)
      --lang en|zh           列表值和消息用英文或中文
                             (默认: zh 区域设置用中文, 否则英文)
  -h, --help                 本说明
  -V, --version              程序版本
短选项的值写在下一个词或紧接其后 (-a 5, -a5); 开关可合写 (-vj)。
</translation>
    </message>
    <message>
        <source>Exit codes: 0 success, 1 usage or bad value, 2 no answer, 3 Modbus exception,
            4 port cannot be opened, 5 apply: a setting reads back different;
            commission: a module failed, 6 commission: the run stopped on a module
            it does not trust (nothing written to it), 130 interrupted by Ctrl-C
            (143 by SIGTERM; commission: with every module passed). With a list of
            stations it is the worst station&apos;s, worst first: 130, 4, 1, 5, 3, 2, 0
            (dump --stations skips a silent station, and gives 2 only when none answered).
</source>
        <translation>退出码: 0 成功, 1 用法错误或值不对, 2 无应答, 3 Modbus 异常,
        4 端口无法打开, 5 apply: 某项设置读回不同; commission: 有模块不合格,
        6 commission: 遇到不可信的模块而停止 (未对它写入), 130 被 Ctrl-C 中断
        (SIGTERM 为 143; commission: 此前每个模块都合格)。站地址列表时为最差的站的
        退出码, 由差到好: 130, 4, 1, 5, 3, 2, 0
        (dump --stations 跳过无应答的站, 全都无应答时才为 2)。
</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of %3</source>
        <translation>%1: &quot;%2&quot; 不是 %3 之一</translation>
    </message>
    <message>
        <source>%1: code %2 is %3</source>
        <translation>%1: 代码 %2 为 %3</translation>
    </message>
    <message>
        <source>the demo module needs a pseudo-terminal, which Windows lacks</source>
        <translation>演示模块需要伪终端, Windows 没有</translation>
    </message>
    <message>
        <source>demo module on %1</source>
        <translation>演示模块在 %1</translation>
    </message>
    <message>
        <source>demo module</source>
        <translation>演示模块</translation>
    </message>
    <message>
        <source>COM%1: no such port (tavrin-cli ports lists them; --port PATH names a device)</source>
        <translation>COM%1: 没有这个端口 (tavrin-cli ports 列出端口; --port 路径 指定设备)</translation>
    </message>
    <message>
        <source>no answer from station %1 behind the gateway on %2 (exception %3: %4)</source>
        <translation>%2 上网关后面的站 %1 无应答 (异常 %3: %4)</translation>
    </message>
    <message>
        <source> (the answer is Modbus TCP framing: a Modbus TCP server? then name it modbus-tcp://%1)</source>
        <translation> (应答是 Modbus TCP 帧格式: 是 Modbus TCP 服务器? 那么请写 modbus-tcp://%1)</translation>
    </message>
    <message>
        <source> (a Modbus TCP server? then name it modbus-tcp://%1)</source>
        <translation> (是 Modbus TCP 服务器? 那么请写 modbus-tcp://%1)</translation>
    </message>
    <message>
        <source>no valid reply from station %1 on %2 at %3 (time-out %4 ms)%5</source>
        <translation>%2 上的站 %1 在 %3 下无有效应答 (超时 %4 毫秒)%5</translation>
    </message>
    <message>
        <source>no answer from station %1 on %2 at %3 (time-out %4 ms)%5</source>
        <translation>%2 上的站 %1 在 %3 下无应答 (超时 %4 毫秒)%5</translation>
    </message>
    <message>
        <source>the line echoes: every frame sent comes back ahead of its reply (a two-wire adapter without direction control); use --echo, without it a write takes its own echo for the module&apos;s answer</source>
        <translation>线路有回显: 发出的每一帧都先于应答回来 (没有方向控制的两线适配器); 请用 --echo, 否则写入会把自己的回显当成模块的应答</translation>
    </message>
    <message>
        <source>line fault: what came back first is not the frame sent (a collision or noise on the pair; on a line that does not echo, leave out --echo)</source>
        <translation>线路故障: 先回来的不是发出的帧 (双绞线上有冲突或干扰; 线路没有回显时请去掉 --echo)</translation>
    </message>
    <message>
        <source>%1: the device went away%2%3</source>
        <translation>%1: 设备已断开%2%3</translation>
    </message>
    <message>
        <source>; opening it again at every poll</source>
        <translation>; 每次轮询时重新打开</translation>
    </message>
    <message>
        <source>--format %1 does not apply here (temperatures: tenths, hundredths, float; resistances: whole, float)</source>
        <translation>--format %1 不适用于此处 (温度: tenths、hundredths、float; 电阻: whole、float)</translation>
    </message>
    <message>
        <source>%1: no such channel</source>
        <translation>%1: 没有这个通道</translation>
    </message>
    <message>
        <source>%1: the module holds %2, which is no entry of the list</source>
        <translation>%1: 模块中的值为 %2, 不是列表中的项</translation>
    </message>
    <message>
        <source>%1 has no channel; leave out --channel</source>
        <translation>%1 不分通道; 请去掉 --channel</translation>
    </message>
    <message>
        <source>the module&apos;s echo %1 does not match the request</source>
        <translation>模块的回复 %1 与请求不符</translation>
    </message>
    <message>
        <source>station %1 answered</source>
        <translation>站 %1 已应答</translation>
    </message>
    <message>
        <source>cannot connect to %1: %2</source>
        <translation>无法连接 %1: %2</translation>
    </message>
    <message>
        <source>cannot open %1: not a serial device</source>
        <translation>无法打开 %1: 不是串口设备</translation>
    </message>
    <message>
        <source>cannot open %1: no such device</source>
        <translation>无法打开 %1: 没有这个设备</translation>
    </message>
    <message>
        <source>cannot open %1: access denied (%2)</source>
        <translation>无法打开 %1: 拒绝访问 (%2)</translation>
    </message>
    <message>
        <source>cannot open %1: it is in use by another program (%2)</source>
        <translation>无法打开 %1: 正被其他程序使用 (%2)</translation>
    </message>
    <message>
        <source>cannot set %1 to the line settings: %2</source>
        <translation>无法把 %1 设为所需的通信参数: %2</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1: %2</translation>
    </message>
    <message>
        <source>tavrin-cli --help lists the commands and options</source>
        <translation>tavrin-cli --help 列出命令和选项</translation>
    </message>
    <message>
        <source>no serial ports found</source>
        <translation>未找到串口</translation>
    </message>
    <message>
        <source>%1 %2 %3: the port refuses this rate</source>
        <translation>%1 %2 %3: 端口不接受这个波特率</translation>
    </message>
    <message>
        <source>the gateway says no module answered (exception %1)</source>
        <translation>网关报告无模块应答 (异常 %1)</translation>
    </message>
    <message>
        <source>the port gave garbled bytes, no valid reply</source>
        <translation>端口收到乱码, 无有效应答</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>no module answered</source>
        <translation>无模块应答</translation>
    </message>
    <message>
        <source>station %1: no request</source>
        <translation>站 %1: 无法组成请求</translation>
    </message>
    <message>
        <source>scan interrupted</source>
        <translation>扫描已中断</translation>
    </message>
    <message>
        <source>no station answered on %1 at %2</source>
        <translation>%1 上 %2 无站应答</translation>
    </message>
    <message>
        <source>the module takes the new %1 at its next restart</source>
        <translation>模块在下次重启时启用新的 %1</translation>
    </message>
    <message>
        <source>the module takes the reset only within 2 s of power-up</source>
        <translation>模块只在上电 2 秒之内接受复位</translation>
    </message>
    <message>
        <source>the module&apos;s echo %1 is not the reset guard</source>
        <translation>模块的回复 %1 不是复位保护字</translation>
    </message>
    <message>
        <source>station %1: no answer, left out</source>
        <translation>站 %1: 无应答, 跳过</translation>
    </message>
    <message>
        <source>no station answered</source>
        <translation>无站应答</translation>
    </message>
    <message>
        <source>no entry of the list (%1)</source>
        <translation>不是列表中的项 (%1)</translation>
    </message>
    <message>
        <source>station %1: hardware ID not read; not written</source>
        <translation>站 %1: 未读到硬件ID; 未写入</translation>
    </message>
    <message>
        <source>station %1: hardware ID %2, the file&apos;s element is for ID %3; not written</source>
        <translation>站 %1: 硬件ID 为 %2, 文件中的元素属于 ID %3; 未写入</translation>
    </message>
    <message>
        <source>%1: not written</source>
        <translation>%1: 未写入</translation>
    </message>
    <message>
        <source>no change: the module holds the file&apos;s values; nothing written</source>
        <translation>无变化: 模块中已是文件的值; 未写入</translation>
    </message>
    <message>
        <source>difference: %1: wrote %2, reads %3</source>
        <translation>不同: %1: 写入 %2, 读回 %3</translation>
    </message>
    <message>
        <source>the module takes the new line settings at its next restart</source>
        <translation>模块在下次重启时启用新的通信参数</translation>
    </message>
    <message>
        <source>%1: not a dump file: %2</source>
        <translation>%1: 不是 dump 文件: %2</translation>
    </message>
    <message>
        <source>%1: not a dump file: the JSON is not an object with the dump&apos;s keys (module, CH1, CH2), nor a bus file: %2</source>
        <translation>%1: 不是 dump 文件: 该 JSON 既不是带 dump 键 (module, CH1, CH2) 的对象, 也不是总线文件: %2</translation>
    </message>
    <message>
        <source>%1: no element for station %2</source>
        <translation>%1: 没有站 %2 的元素</translation>
    </message>
    <message>
        <source>station %1: %2</source>
        <translation>站 %1: %2</translation>
    </message>
    <message>
        <source>%1: station %2&apos;s element is refused; nothing written</source>
        <translation>%1: 站 %2 的元素不被接受; 未写入任何站</translation>
    </message>
    <message>
        <source>%1: nothing written</source>
        <translation>%1: 未写入</translation>
    </message>
    <message>
        <source>not written: %1 (--with-comm writes them)</source>
        <translation>未写入: %1 (--with-comm 写入这些)</translation>
    </message>
    <message>
        <source>%1: the device is back</source>
        <translation>%1: 设备已恢复</translation>
    </message>
    <message>
        <source>(not in the map)</source>
        <translation>(不在寄存器表中)</translation>
    </message>
    <message>
        <source>regs write: %1; --force writes it all the same</source>
        <translation>regs write: %1; --force 仍然写入</translation>
    </message>
    <message>
        <source>the module&apos;s answer %1 does not confirm the write</source>
        <translation>模块的应答 %1 未确认写入</translation>
    </message>
    <message>
        <source>%1 %2 written</source>
        <translation>%1 %2 已写入</translation>
    </message>
    <message>
        <source>the reply %1 does not hold %2 registers</source>
        <translation>应答 %1 不含 %2 个寄存器</translation>
    </message>
    <message>
        <source>%1 reads back %2, not %3</source>
        <translation>%1 读回 %2, 而不是 %3</translation>
    </message>
    <message>
        <source>%1: the device went away; opening it again at every look</source>
        <translation>%1: 设备已断开; 每次查找时重新打开</translation>
    </message>
    <message>
        <source>%1 refuses %2</source>
        <translation>%1 不接受 %2</translation>
    </message>
    <message>
        <source>ID %1 at station %2, %3: to station %4, %5</source>
        <translation>ID %1 在站 %2, %3: 改为站 %4, %5</translation>
    </message>
    <message>
        <source>the report cannot be written: %1</source>
        <translation>报告无法写入: %1</translation>
    </message>
    <message>
        <source>commission stopped: %1</source>
        <translation>调试已停止: %1</translation>
    </message>
    <message>
        <source>commission interrupted: %1</source>
        <translation>调试已中断: %1</translation>
    </message>
    <message>
        <source>%1 module(s): %2 passed, %3 failed; report %4</source>
        <translation>%1 个模块: %2 个合格, %3 个不合格; 报告 %4</translation>
    </message>
</context>
</TS>
